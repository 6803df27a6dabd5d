// The X11 grab through shared memory and through the socket: the same exact pixels either way,
// the socket where the server can't reach our memory (a TCP connection stands in for a remote
// display), and no segment left behind, after many grabs or a killed program.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QThread>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "messages.h"
#include "screen_grabber_x11.h"
#include "support/root_background.h"
#include "support/test_support.h"

namespace {

using Route = X11ScreenGrabber::Route;
using Transfer = X11ScreenGrabber::Transfer;

xcb_connection_t *toolkit_connection()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// Waits until the server has handled every request sent on connection (a segment's detach).
void sync_with_server(xcb_connection_t *connection)
{
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

// The shared-memory segments that the processes pids created and that still exist.
int segments_of(const QList<qint64> &pids)
{
    QFile table(QStringLiteral("/proc/sysvipc/shm"));
    if (!table.open(QIODevice::ReadOnly))
        return -1;
    int count = 0;
    table.readLine(); // the column names
    while (!table.atEnd()) {
        const QList<QByteArray> fields = table.readLine().simplified().split(' ');
        if (fields.size() > 4 && pids.contains(fields.at(4).toLongLong()))
            ++count;
    }
    return count;
}

// This process's grab segments: memory files mapped here (a local server takes those), and
// System V segments it made.
int memory_file_segments()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return -1;
    return int(maps.readAll().count("/memfd:quendrix-grab"));
}

int our_segments()
{
    return memory_file_segments() + segments_of({QCoreApplication::applicationPid()});
}

} // namespace

Q_DECLARE_METATYPE(Route)
Q_DECLARE_METATYPE(Transfer)

class TestX11SharedMemory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void exact_either_way_data();
    void exact_either_way();
    void single_grab_lets_the_server_go();
    void refused_falls_back_to_the_socket();
    void held_images_keep_their_pixels();
    void two_segments_kept_for_grabs_compared_in_turn();
    void no_segment_left_after_many_grabs();
    void no_segment_left_after_a_kill();

private:
    QImage _desktop;
    QList<QRect> _screens;
};

void TestX11SharedMemory::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    for (const QScreen *screen : QGuiApplication::screens())
        _screens.append(screen->geometry());
    _desktop = pattern_image(QGuiApplication::primaryScreen()->virtualGeometry().size());
    QVERIFY(set_root_background(_desktop));
    QVERIFY(segments_of({QCoreApplication::applicationPid()}) >= 0);
}

void TestX11SharedMemory::exact_either_way_data()
{
    QTest::addColumn<Route>("route");
    QTest::addColumn<QRect>("box");
    QTest::addColumn<Transfer>("transfer");
    const QList<std::pair<const char *, QRect>> boxes = {
        {"odd box", QRect(13, 7, 641, 479)},
        {"whole root", QRect(0, 0, 1600, 900)},
        {"beyond the corner", QRect(-30, 850, 200, 100)},
        {"one pixel", QRect(1599, 899, 1, 1)},
    };
    for (const auto &[name, box] : boxes) {
        QTest::addRow("shared memory, %s", name)
            << Route::Repeated << box << Transfer::SharedMemory;
        QTest::addRow("socket, %s", name) << Route::Socket << box << Transfer::Socket;
    }
    // A single grab: small boxes through the socket, larger ones in bands, the last one short.
    QTest::newRow("once, small box") << Route::Once << QRect(13, 7, 300, 200) << Transfer::Socket;
    QTest::newRow("once, odd box in bands")
        << Route::Once << QRect(13, 7, 641, 479) << Transfer::Bands;
    QTest::newRow("once, whole root in bands")
        << Route::Once << QRect(0, 0, 1600, 900) << Transfer::Bands;
    QTest::newRow("once, beyond the edge")
        << Route::Once << QRect(-700, 100, 1500, 600) << Transfer::Bands;
}

void TestX11SharedMemory::exact_either_way()
{
    QFETCH(Route, route);
    QFETCH(QRect, box);
    QFETCH(Transfer, transfer);
    // A single grab comes on a connection of its own, as the command line's does.
    std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t *)> own(
        route == Route::Once ? xcb_connect(nullptr, nullptr) : nullptr,
        [](xcb_connection_t *connection) {
            if (connection)
                xcb_disconnect(connection);
        });
    X11ScreenGrabber grabber(own ? own.get() : toolkit_connection(), route);
    const GrabResult grabbed = grabber.grab(box);
    QVERIFY2(!grabbed.image.isNull(), qPrintable(messages::reason(grabbed.failure)));
    QCOMPARE(grabber.last_transfer(), transfer);
    const QString difference =
        first_difference(grabbed.image, expected_capture(_desktop, box, _screens));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestX11SharedMemory::single_grab_lets_the_server_go()
{
    // The bands come with the server grabbed; other clients must be served again afterwards,
    // while the grabbing connection is still open (closing it would end the grab anyway).
    std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t *)> grabber_connection(
        xcb_connect(nullptr, nullptr), xcb_disconnect);
    QVERIFY(!xcb_connection_has_error(grabber_connection.get()));
    // Connected before: the server sets up no new client while it is grabbed.
    xcb_connection_t *other = xcb_connect(nullptr, nullptr);
    const auto disconnect_other = qScopeGuard([other] { xcb_disconnect(other); });
    QVERIFY(!xcb_connection_has_error(other));
    {
        X11ScreenGrabber grabber(grabber_connection.get(), Route::Once);
        QVERIFY(!grabber.grab(QRect(0, 0, 1600, 900)).image.isNull());
        QCOMPARE(grabber.last_transfer(), Transfer::Bands);
    }

    const xcb_get_input_focus_cookie_t cookie = xcb_get_input_focus(other);
    xcb_flush(other);
    // Polled without the toolkit's event loop, which would block on a server still grabbed.
    void *reply = nullptr;
    QElapsedTimer waited;
    waited.start();
    while (!(xcb_poll_for_reply(other, cookie.sequence, &reply, nullptr) && reply) &&
           waited.elapsed() < 5000)
        QThread::msleep(5);
    grabber_connection.reset(); // ends a grab left behind, before the toolkit needs the server
    QVERIFY2(reply, "the server still serves only the grabbing client");
    std::free(reply);
}

void TestX11SharedMemory::refused_falls_back_to_the_socket()
{
    // Over TCP the server can't tell who we are, and refuses a segment only we may use.
    const QByteArray display = "127.0.0.1" + qgetenv("DISPLAY");
    xcb_connection_t *remote = xcb_connect(display.constData(), nullptr);
    const auto disconnect = qScopeGuard([remote] { xcb_disconnect(remote); });
    QVERIFY2(!xcb_connection_has_error(remote), display.constData());

    sync_with_server(toolkit_connection());
    const int before = our_segments();
    X11ScreenGrabber grabber(remote);
    const QRect box(100, 200, 300, 150);
    for (int i = 0; i < 3; ++i) {
        const GrabResult grabbed = grabber.grab(box);
        QVERIFY2(!grabbed.image.isNull(), qPrintable(messages::reason(grabbed.failure)));
        QCOMPARE(grabber.last_transfer(), Transfer::Socket);
        sync_with_server(remote);
        const QString difference =
            first_difference(grabbed.image, expected_capture(_desktop, box, _screens));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }
    QCOMPARE(our_segments(), before);
}

void TestX11SharedMemory::held_images_keep_their_pixels()
{
    X11ScreenGrabber grabber(toolkit_connection());
    const QRect first(10, 10, 400, 300), second(500, 400, 400, 300), third(900, 20, 400, 300);
    const GrabResult a = grabber.grab(first);
    GrabResult b = grabber.grab(second); // while a still lives
    QCOMPARE(grabber.last_transfer(), Transfer::SharedMemory);
    QVERIFY(a.image.constBits() != b.image.constBits());
    b = GrabResult();
    const GrabResult c = grabber.grab(third); // may reuse b's segment, never a's
    for (const auto &[grabbed, box] : {std::pair{a, first}, {c, third}}) {
        const QString difference =
            first_difference(grabbed.image, expected_capture(_desktop, box, _screens));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }
}

void TestX11SharedMemory::two_segments_kept_for_grabs_compared_in_turn()
{
    // A capture waiting for a still screen holds each grab while it takes the next: both
    // segments stay for the next capture, which then maps none anew.
    sync_with_server(toolkit_connection());
    const int before = our_segments();
    X11ScreenGrabber grabber(toolkit_connection());
    QVERIFY(grabber.repeats_cheaply());
    const QRect box(40, 30, 800, 600);
    for (int capture = 0; capture < 3; ++capture) {
        GrabResult previous = grabber.grab(box);
        for (int grab = 0; grab < 4; ++grab) {
            GrabResult current = grabber.grab(box);
            QCOMPARE(grabber.last_transfer(), Transfer::SharedMemory);
            QVERIFY(current.image.constBits() != previous.image.constBits());
            QCOMPARE(first_difference(current.image, previous.image), QString());
            previous = std::move(current);
            QCOMPARE(our_segments(), before + 2);
        }
        previous = GrabResult();
        sync_with_server(toolkit_connection());
        QCOMPARE(our_segments(), before + 2);
    }
    // Over the socket a grab costs a copy every time: no reason to grab again and again.
    QVERIFY(!X11ScreenGrabber(toolkit_connection(), Route::Socket).repeats_cheaply());
}

void TestX11SharedMemory::no_segment_left_after_many_grabs()
{
    const int system_v_before = segments_of({QCoreApplication::applicationPid()});
    sync_with_server(toolkit_connection());
    const int before = our_segments();
    QImage previous;
    {
        X11ScreenGrabber grabber(toolkit_connection());
        for (int i = 0; i < 200; ++i) {
            const QRect box(i % 50, i % 30, 640, 360);
            GrabResult grabbed = grabber.grab(box);
            QVERIFY2(!grabbed.image.isNull(), qPrintable(messages::reason(grabbed.failure)));
            QCOMPARE(grabber.last_transfer(), Transfer::SharedMemory);
            // The local server takes memory files, which nothing can leave behind.
            QVERIFY(memory_file_segments() >= 1);
            QCOMPARE(segments_of({QCoreApplication::applicationPid()}), system_v_before);
            if (i % 40 == 0) {
                const QString difference =
                    first_difference(grabbed.image, expected_capture(_desktop, box, _screens));
                QVERIFY2(difference.isEmpty(), qPrintable(difference));
            }
            // Two images alive at a time need two segments, and never more.
            previous = grabbed.image;
            grabbed = GrabResult();
            sync_with_server(toolkit_connection());
            QVERIFY(our_segments() <= before + 2);
        }
        // The image outlives its grabber, and its segment goes with it.
        previous = grabber.grab(QRect(0, 0, 320, 200)).image;
    }
    sync_with_server(toolkit_connection());
    QCOMPARE(our_segments(), before + 1);
    QCOMPARE(
        first_difference(previous, expected_capture(_desktop, QRect(0, 0, 320, 200), _screens)),
        QString());
    previous = QImage();
    QCOMPARE(our_segments(), before);
}

void TestX11SharedMemory::no_segment_left_after_a_kill()
{
    // The program is killed at many points of a full-screen capture, the grab among them.
    QList<qint64> killed;
    for (int i = 0; i < 24; ++i) {
        QProcess program;
        program.setStandardOutputFile(QProcess::nullDevice());
        program.start(QStringLiteral(QUENDRIX_PROGRAM),
                      {QStringLiteral("--capture"), QStringLiteral("0,0,1600,900"),
                       QStringLiteral("--output"), QStringLiteral("-")});
        QVERIFY(program.waitForStarted());
        QTest::qSleep(5 + i * 3);
        ::kill(pid_t(program.processId()), SIGKILL);
        killed.append(program.processId());
        QVERIFY(program.waitForFinished(10000));
    }
    // The server lets go of a client's segments when its connection drops.
    QTRY_COMPARE_WITH_TIMEOUT(segments_of(killed), 0, 5000);
}

QTEST_MAIN(TestX11SharedMemory)
#include "tst_x11_shared_memory.moc"
