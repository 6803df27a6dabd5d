// Runs under Xvfb with a scale factor announced the way desktops do (Xft.dpi or Qt's scaling
// variables; quendrix_add_scaling_test in tests/CMakeLists.txt). The frame must still work in
// exact device pixels.
#include <QApplication>
#include <QFileInfo>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <xcb/xcb.h>

#include "capture_frame.h"
#include "support/pattern_window.h"
#include "support/scaled_start.h"
#include "support/test_support.h"

namespace {

// Checks that the capture frame measures and saves in device pixels even when the desktop
// announces a scale. main calls start_scaled_run before it constructs QApplication, because Qt
// settles its scaling during that construction. One test compares Qt's pixel ratios and the X
// server's own window size with fixed numbers. The other lays a frame over a painted pattern,
// captures, and compares the saved PNG with the pattern inside the frame.
QSize x_window_size(WId window)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11->connection();
    xcb_get_geometry_reply_t *reply = xcb_get_geometry_reply(
        connection, xcb_get_geometry(connection, xcb_window_t(window)), nullptr);
    // Without a reply the result is the invalid size -1 x -1, which can't equal an expected size,
    // so the caller's comparison fails.
    if (!reply)
        return QSize();
    const QSize size(reply->width, reply->height);
    free(reply);
    return size;
}

} // namespace

class TestScaling : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void toolkit_works_in_device_pixels();
    void capture_is_exact_data();
    void capture_is_exact();

private:
    IsolatedSettings _settings;
};

void TestScaling::initTestCase()
{
    // Without an announced scale this run would prove nothing.
    QVERIFY2(!announced_scaling().isEmpty(), "no scale factor announced for this run");
}

void TestScaling::toolkit_works_in_device_pixels()
{
    for (const QScreen *screen : QGuiApplication::screens())
        QCOMPARE(screen->devicePixelRatio(), 1.0);

    CaptureFrame frame;
    frame.set_capture_size(999, 333, QStringLiteral("custom"));
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QCOMPARE(frame.devicePixelRatio(), 1.0);
    // Asked of the X server, not of Qt: the window is 999 + 6 by 333 + 6 device pixels.
    QCOMPARE(x_window_size(frame.winId()), QSize(1005, 339));
}

void TestScaling::capture_is_exact_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("mode");
    QTest::newRow("preset 1280x720") << QSize(1280, 720) << QStringLiteral("preset");
    QTest::newRow("odd 999x333") << QSize(999, 333) << QStringLiteral("custom");
}

void TestScaling::capture_is_exact()
{
    QFETCH(QSize, size);
    QFETCH(QString, mode);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    PatternWindow pattern(screen);
    QVERIFY(show_and_wait_painted(&pattern));

    QTemporaryDir output;
    CaptureFrame frame;
    frame.set_output_folder(output.path());
    frame.set_capture_size(size.width(), size.height(), mode);
    frame.move(37, 121);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QTest::qWait(100);

    // The spy is connected before capture() so that it records the signal; wait() then needs an
    // emission that comes through the event loop.
    QSignalSpy finished(&frame, &CaptureFrame::capture_finished);
    // The frame's border is 3 pixels wide on each side: at position (37, 121) the captured box
    // starts at (40, 124).
    const QRect inside(frame.pos() + QPoint(3, 3), size);
    frame.capture();
    QVERIFY(finished.wait(5000));
    QVERIFY2(finished.at(0).at(0).toBool(), qPrintable(finished.at(0).at(1).toString()));

    const QStringList files = QDir(output.path()).entryList({QStringLiteral("*.png")});
    // The folder is new and temporary, so the single PNG in it has to be this capture.
    QCOMPARE(files.size(), 1);
    QImage saved(QDir(output.path()).filePath(files.first()));
    QCOMPARE(saved.size(), size);
    const QString difference = first_difference(saved, pattern.expected(inside));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

int main(int argc, char *argv[])
{
    start_scaled_run();
    QApplication app(argc, argv);
    TestScaling test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_scaling.moc"
