// The whole capture as the user has it: from the trigger to the file written, through the
// frame's own capture (hide, 140 ms wait, grab, PNG, show again), on a busy root background.
// Prints medians; asserts nothing. Run under an X server as large as the biggest size, e.g.
//   XVFB_SCREEN=3840x2160x24 tests/run_with_xvfb.sh build/bench/capture_latency
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "app_constants.h"
#include "bench/busy_picture.h"
#include "bench/timing_grabber.h"
#include "capture_frame/capture_frame.h"
#include "platform/screen_grabber.h"
#include "support/root_background.h"
#include "support/test_support.h"

int main(int argc, char *argv[])
{
    IsolatedSettings isolated;
    QApplication app(argc, argv);
    const int runs = 9;
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    if (!set_root_background(busy_picture(screen))) {
        std::fprintf(stderr, "needs an X server (QT_QPA_PLATFORM=xcb)\n");
        return 1;
    }
    std::printf("Screen %dx%d, busy picture, %d runs each, medians in ms.\n", screen.width(),
                screen.height(), runs);
    std::printf("%-11s %10s %10s %10s %10s %12s\n", "size", "trigger", "minus 140", "grab",
                "after grab", "file bytes");

    for (const QSize size : {QSize(1280, 720), QSize(3840, 2160)}) {
        if (size.width() > screen.width() || size.height() > screen.height()) {
            std::printf("%4dx%-6d skipped: larger than the screen\n", size.width(), size.height());
            continue;
        }
        std::vector<double> totals, grabs, afters;
        qint64 bytes = 0;
        for (int run = 0; run < runs; ++run) {
            QTemporaryDir out;
            CaptureFrame frame;
            frame.output_folder = out.path();
            QElapsedTimer clock;
            auto timing = std::make_unique<TimingGrabber>(create_screen_grabber(), &clock);
            TimingGrabber *grabber = timing.get();
            frame.set_screen_grabber(std::move(timing));
            frame.set_capture_size(size.width(), size.height(), QStringLiteral("custom"));
            frame.show();
            // Flush with the screen's edge for the full-screen size, a little in otherwise.
            frame.move(size == screen ? QPoint(-BORDER_WIDTH, -BORDER_WIDTH) : QPoint(97, 83));
            if (!QTest::qWaitForWindowExposed(&frame))
                return 1;
            QTest::qWait(100);

            QSignalSpy finished(&frame, &CaptureFrame::capture_finished);
            clock.start();
            frame.capture();
            if (!finished.wait(20000) || !finished.at(0).at(0).toBool()) {
                std::fprintf(stderr, "capture failed: %s\n",
                             finished.isEmpty() ? "timeout"
                                                : qPrintable(finished.at(0).at(1).toString()));
                return 1;
            }
            const double total = clock.nsecsElapsed() / 1e6;
            totals.push_back(total);
            grabs.push_back(grabber->done_ms - grabber->called_ms);
            afters.push_back(total - grabber->done_ms);
            const QFileInfoList files = QDir(out.path()).entryInfoList(QDir::Files);
            bytes = files.isEmpty() ? -1 : files.first().size();
        }
        const double total = median(totals);
        std::printf("%4dx%-6d %10.1f %10.1f %10.1f %10.1f %12lld\n", size.width(), size.height(),
                    total, total - CAPTURE_DELAY_MS, median(grabs), median(afters),
                    static_cast<long long>(bytes));
    }
    return 0;
}
