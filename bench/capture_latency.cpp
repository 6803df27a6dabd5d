// The whole capture as the user has it: from the trigger to the file written, through the
// frame's own capture (hide, 140 ms wait, grab, PNG, show again), on a busy root background,
// against scrot's whole process over the same box, run by run. Prints medians; asserts nothing.
// Run under an X server as large as the biggest size, e.g.
//   XVFB_SCREEN=3840x2160x24 tests/run_with_xvfb.sh build/bench/capture_latency
// With a command after it (xcompmgr -f, picom --fading) it runs under that compositing manager,
// where a capture grabs until the screen is still: the "settle" column is what that adds. One
// grabber serves every run, as in the running program, which keeps its shared-memory segments.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "app_constants.h"
#include "bench/busy_picture.h"
#include "bench/capture_timing.h"
#include "capture_frame.h"
#include "capture_metadata.h"
#include "compositor_watch.h"
#include "screen_grabber.h"
#include "support/root_background.h"
#include "support/test_support.h"

namespace {

// One grabber for every run, as the running program keeps one with its segments.
class KeptGrabber : public ScreenGrabber
{
public:
    explicit KeptGrabber(std::shared_ptr<ScreenGrabber> grabber) : _grabber(std::move(grabber)) {}
    GrabResult grab(const QRect &box) override { return _grabber->grab(box); }
    bool repeats_cheaply() const override { return _grabber->repeats_cheaply(); }

private:
    std::shared_ptr<ScreenGrabber> _grabber;
};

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
    // More runs where a capture takes a few milliseconds, which the machine's noise moves most.
    const auto runs_for = [](QSize size) {
        return size.width() * size.height() <= 512 * 512 ? 15 : 9;
    };
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    if (!set_root_background(busy_picture(screen), true)) {
        std::fprintf(stderr, "needs an X server (QT_QPA_PLATFORM=xcb)\n");
        return 1;
    }
    QProcess compositor;
    const QStringList command = app.arguments().mid(1);
    if (!command.isEmpty()) {
        compositor.start(command.first(), command.mid(1));
        CompositorWatch watch;
        if (!compositor.waitForStarted() || !QTest::qWaitFor([&] { return watch.active(); })) {
            std::fprintf(stderr, "the compositor did not start\n");
            return 1;
        }
    }
    std::printf("\nThe frame's capture, trigger to file less the 140 ms wait, on a %dx%d screen\n"
                "with a busy picture, %s, against scrot's whole process over the same box,\n"
                "interleaved; medians of 15 up to 512x512 and of 9 above, ms. late: the first\n"
                "grab's start after the 140 ms (hiding the windows, the timer); grabs and\n"
                "settle: the grabs until the screen was still and the time they added; save: the\n"
                "PNG written after the last grab; again: the same for a capture after an earlier\n"
                "one of the same frame:\n",
                screen.width(), screen.height(),
                command.isEmpty() ? "no compositor" : qPrintable(command.join(' ')));
    std::printf("%-11s %9s %7s %7s %6s %7s %7s %12s %8s %7s %7s %7s\n", "size", "minus 140", "late",
                "grab", "grabs", "settle", "save", "file bytes", "scrot", "ratio", "again",
                "ratio");
    const std::shared_ptr<ScreenGrabber> kept = create_screen_grabber();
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
        std::vector<double> totals, lates, grabs, counts, settles, saves, scrots, agains;
        long long bytes = 0;
        for (int run = 0; run < runs_for(size); ++run) {
            const auto timing = time_capture(
                size,
                [at](CaptureFrame &frame) {
                    frame.move(at);
                    return true;
                },
                [kept] { return std::make_unique<KeptGrabber>(kept); });
            if (!timing)
                return 1;
            totals.push_back(timing->total_ms - CAPTURE_DELAY_MS);
            lates.push_back(timing->before_grab_ms - CAPTURE_DELAY_MS);
            grabs.push_back(timing->grab_ms);
            counts.push_back(timing->grabs);
            settles.push_back(timing->settle_ms);
            saves.push_back(timing->after_grab_ms);
            bytes = timing->bytes;
            scrots.push_back(scrot_ms(box, scrot_path));
            const auto again = time_capture(
                size,
                [at](CaptureFrame &frame) {
                    frame.move(at);
                    return true;
                },
                [kept] { return std::make_unique<KeptGrabber>(kept); }, 1);
            if (!again)
                return 1;
            agains.push_back(again->total_ms - CAPTURE_DELAY_MS);
        }
        const double scrot = median(scrots);
        std::printf("%4dx%-6d %9.1f %7.1f %7.1f %6.0f %7.1f %7.1f %12lld %8.1f %7.3f %7.1f %7.3f\n",
                    size.width(), size.height(), median(totals), median(lates), median(grabs),
                    median(counts), median(settles), median(saves), bytes, scrot,
                    median(totals) / scrot, median(agains), median(agains) / scrot);
        std::fflush(stdout);
    }
    compositor.kill();
    compositor.waitForFinished();
    return 0;
}
