// The command line's own X connection: it must see the monitors exactly as Qt lists
// its screens (else the black beyond them would differ from the frame's captures), grab the same
// pixels as the frame's grabber, and say why when there is no server to reach.
#include <QGuiApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "image_pixels.h"
#include "messages.h"
#include "screen_grabber.h"
#include "screen_grabber_x11.h"
#include "support/root_background.h"
#include "support/test_support.h"
#include "x11_connection.h"

namespace {

bool by_position(const QRect &a, const QRect &b)
{
    return std::pair(a.x(), a.y()) < std::pair(b.x(), b.y());
}

QList<QRect> toolkit_screens()
{
    QList<QRect> screens = screen_geometries();
    std::sort(screens.begin(), screens.end(), by_position);
    return screens;
}

constexpr char PRINT_SCREENS[] = "--print-screens";

// The screens as a toolkit that starts now lists them: a running one may not follow every
// change of the monitors, and a user's program starts after the change anyway.
QList<QRect> fresh_toolkit_screens()
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(PRINT_SCREENS)});
    if (!child.waitForFinished(10000) || child.exitCode() != 0)
        return {};
    QList<QRect> screens;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> values = line.split(' ');
        if (values.size() == 4)
            screens.append(
                QRect(values[0].toInt(), values[1].toInt(), values[2].toInt(), values[3].toInt()));
    }
    return screens;
}

QList<QRect> own_monitors()
{
    QList<QRect> monitors = X11Connection().monitor_geometries();
    std::sort(monitors.begin(), monitors.end(), by_position);
    return monitors;
}

bool xrandr(const QStringList &arguments)
{
    return QProcess::execute(QStringLiteral("xrandr"), arguments) == 0;
}

// Removes every monitor but the server's own one for its output.
void drop_monitors(const QStringList &names)
{
    for (const QString &name : names)
        xrandr({QStringLiteral("--delmonitor"), name});
}

} // namespace

class TestX11Connection : public QObject
{
    Q_OBJECT

private slots:
    // First: a running toolkit follows the first change of the monitors, not every one.
    void grabs_what_the_frame_grabs();
    void monitors_as_the_toolkit_lists_them_data();
    void monitors_as_the_toolkit_lists_them();
    void says_why_without_a_server_data();
    void says_why_without_a_server();
};

void TestX11Connection::monitors_as_the_toolkit_lists_them_data()
{
    QTest::addColumn<QStringList>("monitors"); // xrandr --setmonitor geometries, in order
    QTest::newRow("the server's own monitor") << QStringList();
    QTest::newRow("two side by side, a gap below the smaller")
        << QStringList{"1280/320x800/200+0+0", "1024/256x768/192+1280+0"};
    QTest::newRow("three, one lower and one apart")
        << QStringList{"800/200x600/150+0+200", "640/160x480/120+800+0", "400/100x300/75+1800+500"};
}

void TestX11Connection::monitors_as_the_toolkit_lists_them()
{
    QFETCH(QStringList, monitors);
    QStringList names;
    for (const QString &geometry : monitors) {
        const QString name = QStringLiteral("M%1").arg(names.size());
        QVERIFY(xrandr({QStringLiteral("--setmonitor"), name, geometry,
                        names.isEmpty() ? QStringLiteral("screen") : QStringLiteral("none")}));
        names.append(name);
    }
    const auto cleanup = qScopeGuard([&] { drop_monitors(names); });
    const QList<QRect> ours = own_monitors();
    QCOMPARE(ours.size(), std::max<qsizetype>(1, monitors.size()));
    QCOMPARE(fresh_toolkit_screens(), ours);
}

void TestX11Connection::grabs_what_the_frame_grabs()
{
    // Two monitors with a gap under the smaller one, a pattern on the root, and boxes across
    // the gap and beyond the root: both grabbers must give the same pixels, black included.
    QVERIFY(xrandr({"--setmonitor", "G0", "1000/250x700/175+0+0", "screen"}));
    QVERIFY(xrandr({"--setmonitor", "G1", "600/150x400/100+1000+0", "none"}));
    const auto cleanup = qScopeGuard([] { drop_monitors({"G0", "G1"}); });
    const QList<QRect> screens = fresh_toolkit_screens();
    QCOMPARE(screens.size(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(toolkit_screens(), screens, 5000);

    const QSize root = QGuiApplication::primaryScreen()->virtualSize();
    const QImage desktop = mixed_picture(root, 7);
    QVERIFY(set_root_background(desktop));
    GrabFailure failure;
    const std::unique_ptr<PixelGrabber> own = create_windowless_grabber(&failure);
    QVERIFY2(own, qPrintable(messages::reason(failure)));
    const std::unique_ptr<ScreenGrabber> toolkit = create_screen_grabber();
    for (const QRect &box : {QRect(900, 300, 300, 200), QRect(1550, 350, 200, 150),
                             QRect(-10, -10, 50, 40), QRect(0, 0, 1600, 700)}) {
        const PixelGrab grabbed = own->grab(box);
        QVERIFY2(!grabbed.pixels.is_null(), qPrintable(messages::reason(grabbed.failure)));
        const QImage ours = image_of(grabbed.pixels);
        QCOMPARE(ours.size(), box.size());
        QVERIFY2(ours == toolkit->grab(box).image, qPrintable(QStringLiteral("box %1,%2 %3x%4")
                                                                  .arg(box.x())
                                                                  .arg(box.y())
                                                                  .arg(box.width())
                                                                  .arg(box.height())));
        const QString difference = first_difference(ours, expected_capture(desktop, box, screens));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }
}

void TestX11Connection::says_why_without_a_server_data()
{
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QString>("error");
    QTest::newRow("no DISPLAY") << QByteArray()
                                << QStringLiteral(
                                       "X サーバーが指定されていません（DISPLAY が空です）");
    QTest::newRow("no such server")
        << QByteArray(":4711") << QStringLiteral("X サーバー :4711 に接続できません");
}

void TestX11Connection::says_why_without_a_server()
{
    QFETCH(QByteArray, display);
    QFETCH(QString, error);
    const QByteArray own = qgetenv("DISPLAY");
    const auto restore = qScopeGuard([&] { qputenv("DISPLAY", own); });
    qputenv("DISPLAY", display);
    const X11Connection connection;
    QVERIFY(!connection.connection());
    QCOMPARE(messages::reason(connection.failure()), error);
    QVERIFY(connection.monitor_geometries().isEmpty());
    GrabFailure failure;
    QVERIFY(!create_windowless_grabber(&failure));
    QCOMPARE(messages::reason(failure), error);
}

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (app.arguments().contains(QString::fromLatin1(PRINT_SCREENS))) {
        for (const QRect &screen : toolkit_screens())
            std::printf("%d %d %d %d\n", screen.x(), screen.y(), screen.width(), screen.height());
        return 0;
    }
    TestX11Connection test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_x11_connection.moc"
