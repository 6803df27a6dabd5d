// Captures under real compositing managers on Xvfb: a compositor that fades a window out keeps
// painting it for a while after it is unmapped, so the capture must wait until the screen under
// the windows is still. Every capture is compared pixel for pixel with the root's known
// picture. Run once on the bare server and once under openbox
// (QUENDRIX_TEST_WINDOW_MANAGER=openbox), whose frame window fades as an opaque black one.
#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

#include "app_constants.h"
#include "capture_frame.h"
#include "compositor_watch.h"
#include "control_panel.h"
#include "screen_grabber.h"
#include "support/root_background.h"
#include "support/test_support.h"
#include "support/x_tools.h"
#include "window_position.h"

class TestCaptureCompositorXcb : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void exact_under_a_compositor_data();
    void exact_under_a_compositor();

private:
    QImage _desktop;
    QProcess _window_manager;
    QProcess _compositor;
};

void TestCaptureCompositorXcb::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    _desktop = pattern_image(QGuiApplication::primaryScreen()->virtualGeometry().size());
    // Announced, so that the compositors paint it as the desktop.
    QVERIFY(set_root_background(_desktop, true));
    if (qEnvironmentVariable("QUENDRIX_TEST_WINDOW_MANAGER") == QLatin1String("openbox")) {
        if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
            QSKIP("openbox is not installed");
        QVERIFY(start_openbox(&_window_manager));
    }
}

void TestCaptureCompositorXcb::cleanupTestCase()
{
    _window_manager.kill();
    _window_manager.waitForFinished();
}

void TestCaptureCompositorXcb::cleanup()
{
    _compositor.kill();
    _compositor.waitForFinished();
}

void TestCaptureCompositorXcb::exact_under_a_compositor_data()
{
    QTest::addColumn<QStringList>("compositor");
    const QStringList fading_xcompmgr{QStringLiteral("xcompmgr"), QStringLiteral("-f")};
    const QStringList fading_picom{QStringLiteral("picom"), QStringLiteral("--fading"),
                                   QStringLiteral("--backend"), QStringLiteral("xrender")};
    QTest::newRow("xcompmgr") << QStringList{QStringLiteral("xcompmgr")};
    QTest::newRow("xcompmgr -f") << fading_xcompmgr;
    QTest::newRow("picom --fading") << fading_picom;
}

void TestCaptureCompositorXcb::exact_under_a_compositor()
{
    QFETCH(QStringList, compositor);
    if (QStandardPaths::findExecutable(compositor.first()).isEmpty())
        QSKIP(qPrintable(compositor.first() + " is not installed"));
    IsolatedSettings isolated;
    QTemporaryDir out;
    isolated.write_raw("[General]\nwidth=401\nheight=259\nx=333\ny=217\nsizeMode=custom\n");
    CaptureFrame frame;
    frame.set_output_folder(out.path());
    _compositor.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    _compositor.start(compositor.first(), compositor.mid(1));
    QVERIFY(_compositor.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(frame.compositor_watch()->active(), 10000);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QVERIFY(QTest::qWaitForWindowExposed(frame.panel()));
    frame.activateWindow();

    // Each capture after the windows have faded in, and once more while they fade in again.
    auto grabber = create_screen_grabber();
    for (int round = 0; round < 3; ++round) {
        if (round < 2) {
            // The red ring fully on the screen: the fade-in is over.
            const QPoint ring = frame.geometry().topLeft() + QPoint(1, 1);
            QTRY_COMPARE_WITH_TIMEOUT(grabber->grab(QRect(ring, QSize(1, 1))).image.pixel(0, 0) &
                                          0xffffff,
                                      0xff2d2du, 5000);
        }
        // Once the window manager has it in its place again, with the focus.
        QTRY_VERIFY(frame.isActiveWindow());
        // Where the window manager really holds the frame, as the capture asks.
        const std::optional<QPoint> position = window_system_position(frame.windowHandle());
        QVERIFY(position);
        const QRect box(*position + QPoint(BORDER_WIDTH, BORDER_WIDTH), frame.size() - QSize(6, 6));
        QSignalSpy finished(&frame, &CaptureFrame::capture_finished);
        frame.capture();
        QVERIFY(finished.wait(10000));
        QVERIFY2(finished.at(0).at(0).toBool(), qPrintable(finished.at(0).at(1).toString()));
        const QStringList files = QDir(out.path()).entryList({QStringLiteral("*.png")});
        QCOMPARE(files.size(), 1);
        QDir(out.path()).rename(files.first(), QString::number(round) + QStringLiteral(".keep"));
        const QImage saved(QDir(out.path()).filePath(QString::number(round) + ".keep"), "PNG");
        QCOMPARE(saved.size(), box.size());
        const QString difference =
            first_difference(saved, expected_capture(_desktop, box, screen_geometries()));
        QVERIFY2(difference.isEmpty(),
                 qPrintable(QStringLiteral("capture %1: %2").arg(round + 1).arg(difference)));
    }
}

QTEST_MAIN(TestCaptureCompositorXcb)
#include "tst_capture_compositor_xcb.moc"
