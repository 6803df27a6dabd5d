/*
 * Takes one capture of MAX_CAPTURE_SIZE by MAX_CAPTURE_SIZE through the frame and checks whichever
 * outcome it reports. A painted backdrop goes up first, then the frame is sized, moved and shown,
 * and capture_finished decides which branch of checks applies. A saved capture must be one sound
 * PNG; a failed one must leave no file behind. Either way the frame has to end up visible and
 * idle.
 */
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "app_constants.h"
#include "capture_frame.h"
#include "control_panel.h"
#include "reliability/capture_checks.h"
#include "support/pattern_window.h"
#include "support/test_support.h"

// The largest capture the frame allows, mostly beyond the screen: it completes or fails with
// the red message, and never crashes. Its time and peak memory are printed, not judged.
class TestCaptureLargest : public QObject
{
    Q_OBJECT

private slots:
    void largest_capture();
};

void TestCaptureLargest::largest_capture()
{
    IsolatedSettings isolated;
    QTemporaryDir folder;
    PatternWindow backdrop(QRect(0, 0, 800, 600));
    QVERIFY(show_and_wait_painted(&backdrop));

    CaptureFrame frame;
    frame.set_capture_size(MAX_CAPTURE_SIZE, MAX_CAPTURE_SIZE, QStringLiteral("custom"));
    frame.move(0, 0);
    frame.set_output_folder(folder.path());
    QVERIFY(show_and_wait_painted(&frame));
    // A frame cut down to the screen would turn the rest into a test of a smaller capture.
    QCOMPARE(frame.size(), QSize(MAX_OUTER_SIZE, MAX_OUTER_SIZE));

    // Read before the peak is reset. If the reset fails, VmHWM covers the whole run so far, and
    // the printed line says so.
    const qint64 rss_before = status_kib("VmRSS");
    const bool peak_reset = reset_peak_memory();
    QSignalSpy finished(&frame, &CaptureFrame::capture_finished);
    QElapsedTimer clock;
    clock.start();
    frame.capture();
    // wait() counts only a signal emitted while it runs, so capture() has to return before the
    // frame reports.
    QVERIFY(finished.wait(600000));
    const qint64 elapsed = clock.elapsed();
    const qint64 peak = status_kib("VmHWM");
    const bool ok = finished.at(0).at(0).toBool();
    const QString message = finished.at(0).at(1).toString();

    // Hidden files count too, so a leftover temporary file fails either branch.
    const QStringList files = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
    qint64 bytes = 0;
    if (ok) {
        QVERIFY2(message.startsWith(QStringLiteral("保存しました: ")), qPrintable(message));
        QCOMPARE(files.size(), 1);
        const QString path = QDir(folder.path()).filePath(files.first());
        bytes = QFileInfo(path).size();
        const QString problem = png_problem(path, QSize(MAX_CAPTURE_SIZE, MAX_CAPTURE_SIZE));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    } else {
        QVERIFY2(message.startsWith(QStringLiteral("保存できませんでした: ")), qPrintable(message));
        QCOMPARE(frame.panel()->notification->property("error").toBool(), true);
        QVERIFY2(files.isEmpty(), qPrintable(files.join(u' ')));
    }
    QVERIFY(frame.isVisible());
    QVERIFY(!frame.capture_in_progress());
    qInfo("%dx%d capture: %s in %lld ms, %.1f MB file; VmRSS before %lld MiB, VmHWM %s %lld MiB",
          MAX_CAPTURE_SIZE, MAX_CAPTURE_SIZE, ok ? "saved" : "failed", elapsed, double(bytes) / 1e6,
          rss_before / 1024, peak_reset ? "during the capture" : "of the whole run", peak / 1024);
    if (!ok)
        qInfo("%s", qPrintable(message));
}

QTEST_MAIN(TestCaptureLargest)
#include "tst_capture_largest.moc"
