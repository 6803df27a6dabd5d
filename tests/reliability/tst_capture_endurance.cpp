#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <malloc.h>
#include <memory>

#include "capture_frame.h"
#include "reliability/capture_checks.h"
#include "support/pattern_window.h"
#include "support/test_support.h"

namespace {

const int CAPTURES = 200;
const QString SAVED = QStringLiteral("保存しました: ");
const QRect CAPTURE(103, 103, 1000, 600); // the frame at (100, 100) with the default size

// A different colour for every capture, so that a file that was overwritten or mixed up with
// another shows.
QColor colour_of(int index)
{
    return QColor(index % 256, 255 - index % 256, 64 + index / 256 * 32);
}

// Resident memory with the allocator's free pages handed back first, so that what remains is
// what is in use rather than where the heap happened to end.
qint64 resident_kib()
{
    malloc_trim(0);
    return status_kib("VmRSS");
}

} // namespace

// Captures one after the other as fast as the frame takes them, with the real clock: every one
// gives its own whole file, and memory does not grow with their number.
class TestCaptureEndurance : public QObject
{
    Q_OBJECT

private slots:
    void many_captures_in_a_row();
};

void TestCaptureEndurance::many_captures_in_a_row()
{
    IsolatedSettings isolated;
    QTemporaryDir folder;
    QWidget backdrop(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint);
    backdrop.setGeometry(CAPTURE);
    backdrop.setAutoFillBackground(true);
    const auto paint_backdrop = [&backdrop](int index) {
        QPalette palette = backdrop.palette();
        palette.setColor(QPalette::Window, colour_of(index));
        backdrop.setPalette(palette);
        backdrop.repaint();
    };
    paint_backdrop(0);
    QVERIFY(show_and_wait_painted(&backdrop));

    CaptureFrame frame;
    frame.move(100, 100);
    frame.set_output_folder(folder.path());
    QVERIFY(show_and_wait_painted(&frame));
    QCOMPARE(QSize(frame.capture_width(), frame.capture_height()), CAPTURE.size());

    QStringList messages;
    QStringList rss_series;
    int failures = 0;
    qint64 rss_after_tenth = -1;
    QElapsedTimer clock;
    // Each capture starts the moment the previous one has finished, as a user holding Enter.
    connect(&frame, &CaptureFrame::capture_finished, this, [&](bool ok, const QString &message) {
        messages.append(message);
        failures += ok ? 0 : 1;
        if (messages.size() % 10 == 0)
            rss_series.append(QString::number(resident_kib()));
        if (messages.size() == 10)
            rss_after_tenth = resident_kib();
        if (messages.size() < CAPTURES) {
            paint_backdrop(int(messages.size()));
            frame.capture();
        }
    });
    clock.start();
    frame.capture();
    QTRY_COMPARE_WITH_TIMEOUT(messages.size(), CAPTURES, 600000);
    const qint64 elapsed = clock.elapsed();
    const qint64 rss_after_last = resident_kib();
    QCOMPARE(failures, 0);

    // None lost, none overwritten: 200 distinct names, each a whole PNG of the right size
    // holding its own capture's colour.
    QStringList names;
    for (int i = 0; i < CAPTURES; ++i) {
        QVERIFY2(messages.at(i).startsWith(SAVED), qPrintable(messages.at(i)));
        names.append(messages.at(i).mid(SAVED.size()));
    }
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), CAPTURES);
    QStringList on_disk = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
    on_disk.sort();
    QStringList expected = names;
    expected.sort();
    QCOMPARE(on_disk, expected);
    for (int i = 0; i < CAPTURES; ++i) {
        const QString path = QDir(folder.path()).filePath(names.at(i));
        const QString problem = png_problem(path, CAPTURE.size());
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        const QImage image(path);
        const QColor colour = colour_of(i);
        for (const QPoint point : {QPoint(0, 0), QPoint(499, 299), QPoint(999, 599)})
            QVERIFY2(image.pixelColor(point) == colour,
                     qPrintable(QStringLiteral("%1 at (%2,%3) is %4, not %5 of capture %6")
                                    .arg(names.at(i))
                                    .arg(point.x())
                                    .arg(point.y())
                                    .arg(image.pixelColor(point).name(), colour.name())
                                    .arg(i)));
    }

    const qint64 growth = rss_after_last - rss_after_tenth;
    qInfo("%d captures of %dx%d in %lld ms (%.0f ms each); VmRSS after the 10th %lld KiB, "
          "after the last %lld KiB (%+lld KiB)",
          CAPTURES, CAPTURE.width(), CAPTURE.height(), elapsed, double(elapsed) / CAPTURES,
          rss_after_tenth, rss_after_last, growth);
    qInfo("VmRSS every 10 captures (KiB): %s", qPrintable(rss_series.join(u' ')));
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer keeps freed memory in quarantine, so resident memory grows by design;
    // LeakSanitizer checks for leaks instead.
#else
    QVERIFY(rss_after_tenth > 0);
    // The heap moves in steps of one capture's buffers (2.3 MiB here), now and then; a leak of
    // even 40 KiB per capture would pass 8 MiB over the 190 captures.
    QVERIFY2(growth < 8 * 1024, qPrintable(QStringLiteral("%1 KiB more").arg(growth)));
#endif
}

QTEST_MAIN(TestCaptureEndurance)
#include "tst_capture_endurance.moc"
