// The capture on a real headless Wayland session (run_with_sway.sh): the program on XWayland,
// a native Wayland window and an X11 window painting the known pattern side by side, the frame
// over both. The pixels come through the compositor's screen copy and through the desktop
// portal. Run at output scales 1, 2 and 1.5 (QUENDRIX_TEST_SCALE).
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QRegion>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "app_constants.h"
#include "capture_frame.h"
#include "capture_metadata.h"
#include "control_panel.h"
#include "messages.h"
#include "platform_choice.h"
#include "screen_grabber_backends.h"
#include "screen_grabber_x11.h"
#include "support/pattern_window.h"
#include "support/test_support.h"
#include "sway_session.h"
#include "window_position.h"
#include "x11_connection.h"
#include "x_server.h"
#include "x_server_x11.h"

namespace {

const QString WAYLAND_TITLE = QStringLiteral("wayland-pattern");
const QString X11_TITLE = QStringLiteral("x11-pattern");
const QString FRAME_TITLE = QStringLiteral("Quendrix");
const QSize PATTERN_SIZE(300, 200);
// Layout coordinates: the two windows side by side, the frame's interior across their seam.
const QPoint WAYLAND_AT(50, 50);
const QPoint X11_AT(350, 50);
const QRect INTERIOR(150, 75, 400, 150);
// Where the wlr back end of the portal leaves its picture.
const QString PORTAL_FILE = QStringLiteral("/tmp/out.png");

} // namespace

class TestWaylandCapture : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void pixels_under_the_border_data();
    void pixels_under_the_border();
    void requests_stay_apart();
    void windowless_route_declines_xwayland();
    void command_line_capture_data();
    void command_line_capture();

private:
    bool place(const QString &title, QPoint at);
    // The picture of the two pattern windows that the interior shows at scale 1.
    static QImage expected_interior();

    IsolatedSettings _isolated;
    qreal _scale = 1;
    sway_session::Helper _wayland_window;
    std::unique_ptr<PatternWindow> _x11_window;
};

bool TestWaylandCapture::place(const QString &title, QPoint at)
{
    if (!sway_session::wait_for_window(title))
        return false;
    if (!sway_session::command_on(title,
                                  QStringLiteral("floating enable, move absolute position %1 %2")
                                      .arg(at.x())
                                      .arg(at.y())))
        return false;
    const auto rect = sway_session::wait_for_window(title);
    return rect && rect->topLeft() == at;
}

void TestWaylandCapture::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY(!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"));
    _scale = qEnvironmentVariable("QUENDRIX_TEST_SCALE").toDouble();
    QVERIFY(_scale == 1 || _scale == 2 || _scale == 1.5);
    QCOMPARE(toolkit_x_server(), XServer::XWayland);
    QCOMPARE(preferred_grabber(QGuiApplication::platformName(), toolkit_x_server()),
             GrabberKind::Wayland);

    _wayland_window =
        sway_session::start_helper(QStringLiteral("wayland_pattern_window"),
                                   {QString::number(PATTERN_SIZE.width()),
                                    QString::number(PATTERN_SIZE.height()), WAYLAND_TITLE});
    QVERIFY(_wayland_window);
    QVERIFY(place(WAYLAND_TITLE, WAYLAND_AT));
    QCOMPARE(sway_session::window_rect(WAYLAND_TITLE)->size(), PATTERN_SIZE);

    _x11_window = std::make_unique<PatternWindow>(QRect(QPoint(0, 0), PATTERN_SIZE));
    _x11_window->setWindowTitle(X11_TITLE);
    QVERIFY(show_and_wait_painted(_x11_window.get()));
    QVERIFY(place(X11_TITLE, X11_AT));
    QCOMPARE(sway_session::window_rect(X11_TITLE)->size(), PATTERN_SIZE);
}

void TestWaylandCapture::cleanupTestCase()
{
    _x11_window.reset();
    _wayland_window.reset();
}

void TestWaylandCapture::pixels_under_the_border_data()
{
    QTest::addColumn<bool>("portal");
    // sway offers its screen copy: the program's own choice takes it.
    QTest::newRow("the program's choice (screen copy)") << false;
    QTest::newRow("the desktop portal") << true;
}

void TestWaylandCapture::pixels_under_the_border()
{
    QFETCH(bool, portal);
    // The X11 route is what this session breaks: GetImage of the root fails (BadMatch). Through
    // shared memory the server may even answer, with whatever its root holds.
    auto *x11_application = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    QVERIFY(x11_application);
    X11ScreenGrabber x11(x11_application->connection(), X11ScreenGrabber::Route::Socket);
    const GrabResult root_grab = x11.grab(QRect(0, 0, 16, 16));
    QVERIFY(root_grab.image.isNull());
    const QString why = messages::reason(root_grab.failure);
    QVERIFY2(why.contains(QStringLiteral("8")), qPrintable(why));

    QTemporaryDir out;
    CaptureFrame frame;
    frame.set_output_folder(out.path());
    if (portal)
        frame.set_screen_grabber(create_portal_grabber());
    frame.set_capture_size(INTERIOR.width(), INTERIOR.height(), QStringLiteral("custom"));
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    // sway puts a floating window where it likes (centred, even after a move of the program's
    // own); only its own command places it.
    QVERIFY(place(FRAME_TITLE, INTERIOR.topLeft() - QPoint(3, 3)));
    QTest::qWait(200);
    QCOMPARE(window_system_position(frame.windowHandle()), INTERIOR.topLeft() - QPoint(3, 3));

    QSignalSpy finished(&frame, &CaptureFrame::capture_finished);
    frame.capture();
    QVERIFY(finished.wait(10000));
    const QString message = finished.at(0).at(1).toString();
    QVERIFY2(finished.at(0).at(0).toBool(), qPrintable(message));
    QVERIFY(frame.isVisible() && frame.panel()->isVisible());
    // The label may shorten a long message to the screen; its tool tip holds it whole.
    QCOMPARE(frame.panel()->notification->toolTip(), message);
    // Shown again, the frame still floats at its own size: a tile would have resized it.
    const auto shown = sway_session::wait_for_window(FRAME_TITLE);
    QVERIFY(shown);
    QVERIFY(sway_session::is_floating(FRAME_TITLE));
    QCOMPARE(shown->size(), INTERIOR.size() + QSize(6, 6));
    QCOMPARE(QSize(frame.capture_width(), frame.capture_height()), INTERIOR.size());
    QVERIFY2(!message.contains(QStringLiteral("エラー")), qPrintable(message));

    const QStringList files = QDir(out.path()).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    QVERIFY2(message.contains(files.first()), qPrintable(message));
    const QImage saved(QDir(out.path()).filePath(files.first()));
    QCOMPARE(saved.size(), INTERIOR.size() * _scale);
    const QString note = QStringLiteral("（画面の倍率 %1 のため実寸 %2 × %3）")
                             .arg(_scale)
                             .arg(saved.width())
                             .arg(saved.height());
    // The real position is what is stored, not the asked one.
    QCOMPARE(_isolated.stored(QStringLiteral("x")), QString::number(INTERIOR.x() - 3));
    QCOMPARE(_isolated.stored(QStringLiteral("y")), QString::number(INTERIOR.y() - 3));
    // The portal's picture was a temporary file of this request.
    if (portal)
        QVERIFY(!QFileInfo::exists(PORTAL_FILE));

    const QImage expected = expected_interior();
    if (_scale == 1) {
        QVERIFY2(!message.contains(QStringLiteral("倍率")), qPrintable(message));
        const QString difference = first_difference(saved, expected);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        return;
    }
    QVERIFY2(message.endsWith(note), qPrintable(message));
    // At 1.5 the compositor interpolates: the size and the message are what can be known.
    if (_scale != 2)
        return;
    // Both windows' buffers are at scale 1: the compositor draws each pixel as a 2 x 2 block.
    const QImage blocks =
        expected.scaled(saved.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    const QString difference = first_difference(saved, blocks);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestWaylandCapture::requests_stay_apart()
{
    // The wlr back end keeps each request's object: a second grabber in the same process must
    // not ask on a path already used.
    const QRect box(WAYLAND_AT, QSize(100, 80));
    for (int round = 0; round < 2; ++round) {
        const auto grabber = create_portal_grabber();
        QVERIFY(grabber);
        for (int request = 0; request < 2; ++request) {
            const GrabResult result = grabber->grab(box);
            QVERIFY2(!result.failure.failed(), qPrintable(messages::reason(result.failure)));
            QCOMPARE(result.image.size(), box.size() * _scale);
            QCOMPARE(result.scale, _scale);
        }
    }
}

void TestWaylandCapture::windowless_route_declines_xwayland()
{
    // The command line's own X11 route would grab XWayland's empty root: it leaves the capture
    // to Qt's way, the compositor's routes, and that is no failure.
    const X11Connection own;
    QVERIFY(own.connection());
    QCOMPARE(x_server_of(own.connection()), XServer::XWayland);
    GrabFailure failure;
    QVERIFY(!create_windowless_grabber(&failure));
    QVERIFY(!failure.failed());
}

void TestWaylandCapture::command_line_capture_data()
{
    // A null box stands for one across the layout's bottom right corner.
    QTest::addColumn<QRect>("box");
    QTest::newRow("the frame's interior") << INTERIOR;
    // At scale 2 a 2000 x 1200 file, at 1.5 a 1500 x 900 one. The scaled layouts (800 x 450,
    // 1067 x 600) end inside the box; the portal's whole picture grows with the output, and a
    // larger one answers too slowly on a busy machine.
    QTest::newRow("1000 x 600 at 140,60") << QRect(140, 60, 1000, 600);
    QTest::newRow("across the bottom right corner") << QRect();
}

void TestWaylandCapture::command_line_capture()
{
    // The box is in the layout's coordinates; on a scaled output the file holds the device
    // pixels under it, as the frame's capture does, and black beyond the output.
    QFETCH(QRect, box);
    const QRect layout = QGuiApplication::primaryScreen()->geometry();
    if (box.isNull())
        box = QRect(layout.bottomRight() - QPoint(299, 199), QSize(600, 400));
    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("cli.png"));
    QProcess program;
    program.start(QStringLiteral(QUENDRIX_PROGRAM), {QStringLiteral("--capture"), region_text(box),
                                                     QStringLiteral("--output"), path});
    QVERIFY(program.waitForFinished(30000));
    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
    QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0,
             qPrintable(errors));
    QCOMPARE(QString::fromLocal8Bit(program.readAllStandardOutput()), path + QLatin1Char('\n'));

    const QImage saved(path);
    QCOMPARE(saved.size(), box.size() * _scale);
    // At 1.5 the compositor interpolates: the size is what can be known.
    if (_scale == 1.5)
        return;
    // Both pattern windows as far as they lie in the box, each pixel a scale x scale block.
    const QImage pattern = pattern_image(PATTERN_SIZE);
    for (const QPoint at : {WAYLAND_AT, X11_AT}) {
        const QRect part = box.intersected(QRect(at, PATTERN_SIZE));
        if (part.isEmpty())
            continue;
        const QImage expected =
            pattern.copy(part.translated(-at))
                .scaled(part.size() * _scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        const QPoint in_file = (part.topLeft() - box.topLeft()) * _scale;
        const QString difference =
            first_difference(saved.copy(QRect(in_file, part.size() * _scale)), expected);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }
    for (const QRect &outside : QRegion(box) - layout) {
        QImage black(outside.size() * _scale, QImage::Format_RGB32);
        black.fill(Qt::black);
        const QPoint in_file = (outside.topLeft() - box.topLeft()) * _scale;
        const QString difference =
            first_difference(saved.copy(QRect(in_file, outside.size() * _scale)), black);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }
}

QImage TestWaylandCapture::expected_interior()
{
    const QImage pattern = pattern_image(PATTERN_SIZE);
    QImage expected(INTERIOR.size(), QImage::Format_RGB32);
    expected.fill(Qt::black);
    QPainter painter(&expected);
    painter.drawImage(WAYLAND_AT - INTERIOR.topLeft(), pattern);
    painter.drawImage(X11_AT - INTERIOR.topLeft(), pattern);
    return expected;
}

QTEST_MAIN(TestWaylandCapture)
#include "tst_wayland_capture.moc"
