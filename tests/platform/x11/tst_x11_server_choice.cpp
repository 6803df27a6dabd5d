// An X server of its own (a nested or forwarded one) reached while the environment speaks of a
// Wayland session: run on a plain Xvfb with XDG_SESSION_TYPE=wayland and WAYLAND_DISPLAY set.
// The server says it is no XWayland, so the frame and the command line grab its root as on any
// X11 desktop, and the frame is an ordinary window.
#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "app_constants.h"
#include "capture_frame.h"
#include "capture_metadata.h"
#include "platform_choice.h"
#include "screen_grabber.h"
#include "support/root_background.h"
#include "support/test_support.h"
#include "x11_connection.h"
#include "x_server.h"
#include "x_server_x11.h"

namespace {

const QRect BOX(211, 133, 321, 187);

} // namespace

class TestX11ServerChoice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void the_server_decides();
    void frame_captures_the_root();
    void command_line_captures_the_root();

private:
    IsolatedSettings _store;
    QImage _desktop;
};

void TestX11ServerChoice::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    // What the environment says, as on a Wayland session.
    QCOMPARE(qEnvironmentVariable("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    QVERIFY(!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"));
    _desktop = pattern_image(QGuiApplication::primaryScreen()->virtualGeometry().size());
    QVERIFY(set_root_background(_desktop));
}

void TestX11ServerChoice::the_server_decides()
{
    QCOMPARE(toolkit_x_server(), XServer::Other);
    const X11Connection own;
    QVERIFY(own.connection());
    QCOMPARE(x_server_of(own.connection()), XServer::Other);
    QCOMPARE(preferred_grabber(QGuiApplication::platformName(), toolkit_x_server()),
             GrabberKind::X11);
    QCOMPARE(frame_window_type(QGuiApplication::platformName(), toolkit_x_server()), Qt::Window);
    QVERIFY(!places_windows_through_sway(QGuiApplication::platformName(), toolkit_x_server(),
                                         QProcessEnvironment::systemEnvironment()));
    // The command line may leave Qt out, and its own route takes this server.
    QVERIFY(grabs_without_toolkit_gui(QProcessEnvironment::systemEnvironment()));
    GrabFailure failure;
    QVERIFY(create_windowless_grabber(&failure));
    QVERIFY(!failure.failed());
}

void TestX11ServerChoice::frame_captures_the_root()
{
    QTemporaryDir out;
    CaptureFrame frame;
    frame.set_output_folder(out.path());
    frame.set_capture_size(BOX.width(), BOX.height(), QStringLiteral("custom"));
    frame.move(BOX.topLeft() - QPoint(BORDER_WIDTH, BORDER_WIDTH));
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QSignalSpy finished(&frame, &CaptureFrame::capture_finished);
    frame.capture();
    QVERIFY(finished.wait(10000));
    QVERIFY2(finished.at(0).at(0).toBool(), qPrintable(finished.at(0).at(1).toString()));
    const QStringList files = QDir(out.path()).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    const QImage saved(QDir(out.path()).filePath(files.first()));
    const QString difference =
        first_difference(saved, expected_capture(_desktop, BOX, screen_geometries()));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestX11ServerChoice::command_line_captures_the_root()
{
    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("cli.png"));
    QProcess program;
    program.start(QStringLiteral(QUENDRIX_PROGRAM), {QStringLiteral("--capture"), region_text(BOX),
                                                     QStringLiteral("--output"), path});
    QVERIFY(program.waitForFinished(30000));
    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
    QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0,
             qPrintable(errors));
    const QString difference =
        first_difference(QImage(path), expected_capture(_desktop, BOX, screen_geometries()));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

QTEST_MAIN(TestX11ServerChoice)
#include "tst_x11_server_choice.moc"
