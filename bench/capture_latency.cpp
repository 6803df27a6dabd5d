// The whole capture as the user has it: from the trigger to the file written, through the
// frame's own capture (hide, 140 ms wait, grab, PNG, show again), on a busy root background,
// against scrot's whole process over the same box, run by run. Prints medians; asserts nothing.
// Run under an X server as large as the biggest size, e.g.
//   XVFB_SCREEN=3840x2160x24 tests/run_with_xvfb.sh build/bench/capture_latency
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

#include "app_constants.h"
#include "bench/busy_picture.h"
#include "bench/capture_timing.h"
#include "capture_frame.h"
#include "capture_metadata.h"
#include "screen_grabber.h"
#include "support/root_background.h"
#include "support/test_support.h"

namespace {

// scrot's whole process over box, ms; -1 where it failed or is missing.
double scrot_ms(const QRect &box, const QString &path)
{
    QFile::remove(path);
    QProcess scrot;
    QElapsedTimer timer;
    timer.start();
    scrot.start(QStringLiteral("scrot"), {QStringLiteral("-a"), region_text(box), path});
    if (!scrot.waitForFinished(20000) || scrot.exitCode() != 0)
        return -1;
    const double ms = timer.nsecsElapsed() / 1e6;
    QFile::remove(path);
    return ms;
}

} // namespace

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
    std::printf("\nThe frame's capture, trigger to file less the 140 ms wait, on a %dx%d screen\n"
                "with a busy picture, against scrot's whole process over the same box,\n"
                "interleaved; medians of %d, ms. first: a new frame's first capture; again: its\n"
                "second, whose grab reuses the segment the first one left; late: its grab's start\n"
                "after the 140 ms; save: the PNG written after the grab:\n",
                screen.width(), screen.height(), runs);
    std::printf("%-11s %8s %8s %8s %8s %8s %8s %8s %12s %8s %8s\n", "size", "first", "grab",
                "again", "late", "grab", "save", "ratio", "file bytes", "scrot", "1st ratio");
    QTemporaryDir folder;
    const QString scrot_path = folder.filePath(QStringLiteral("scrot.png"));
    for (const QSize size : {QSize(100, 100), QSize(256, 256), QSize(512, 512), QSize(1280, 720),
                             QSize(1920, 1080), QSize(3840, 2160)}) {
        if (size.width() > screen.width() || size.height() > screen.height()) {
            std::printf("%4dx%-6d skipped: larger than the screen\n", size.width(), size.height());
            continue;
        }
        // Flush with the screen's edge for the full-screen size, a little in otherwise.
        const QPoint at = size == screen ? QPoint(-BORDER_WIDTH, -BORDER_WIDTH) : QPoint(97, 83);
        const QRect box(at + QPoint(BORDER_WIDTH, BORDER_WIDTH), size);
        std::vector<double> firsts, first_grabs, agains, again_lates, again_grabs, again_afters,
            scrots;
        long long bytes = 0;
        for (int run = 0; run < runs; ++run) {
            const auto timings = time_captures(
                size,
                [at](CaptureFrame &frame) {
                    frame.move(at);
                    return true;
                },
                create_screen_grabber, 2);
            if (!timings)
                return 1;
            const CaptureTiming &first = timings->at(0);
            const CaptureTiming &again = timings->at(1);
            firsts.push_back(first.total_ms - CAPTURE_DELAY_MS);
            first_grabs.push_back(first.grab_ms);
            agains.push_back(again.total_ms - CAPTURE_DELAY_MS);
            again_lates.push_back(again.before_grab_ms - CAPTURE_DELAY_MS);
            again_grabs.push_back(again.grab_ms);
            again_afters.push_back(again.after_grab_ms);
            bytes = again.bytes;
            scrots.push_back(scrot_ms(box, scrot_path));
        }
        const double scrot = median(scrots);
        std::printf("%4dx%-6d %8.1f %8.1f %8.1f %8.1f %8.1f %8.1f %8.3f %12lld %8.1f %8.3f\n",
                    size.width(), size.height(), median(firsts), median(first_grabs),
                    median(agains), median(again_lates), median(again_grabs), median(again_afters),
                    median(agains) / scrot, bytes, scrot, median(firsts) / scrot);
        std::fflush(stdout);
    }
    return 0;
}
