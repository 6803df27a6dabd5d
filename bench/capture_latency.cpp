// The whole capture as the user has it: from the trigger to the file written, through the
// frame's own capture (hide, 140 ms wait, grab, PNG, show again), on a busy root background.
// Prints medians; asserts nothing. Run under an X server as large as the biggest size, e.g.
//   XVFB_SCREEN=3840x2160x24 tests/run_with_xvfb.sh build/bench/capture_latency
// With a command after it (xcompmgr -f, picom --fading) it runs under that compositing manager,
// where a capture grabs until the screen is still: the "settle" column is what that adds. One
// grabber serves every run, as in the running program, which keeps its shared-memory segments.
#include <QApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <cstdio>
#include <memory>
#include <utility>

#include "app_constants.h"
#include "bench/busy_picture.h"
#include "bench/capture_timing.h"
#include "capture_frame.h"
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

} // namespace

int main(int argc, char *argv[])
{
    IsolatedSettings isolated;
    QApplication app(argc, argv);
    const int runs = 9;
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
    std::printf("Screen %dx%d, busy picture, %s, %d runs each, medians in ms.\n", screen.width(),
                screen.height(),
                command.isEmpty() ? "no compositor" : qPrintable(command.join(' ')), runs);
    print_capture_header();
    const std::shared_ptr<ScreenGrabber> kept = create_screen_grabber();

    for (const QSize size : {QSize(1280, 720), QSize(3840, 2160)}) {
        if (size.width() > screen.width() || size.height() > screen.height()) {
            std::printf("%4dx%-6d skipped: larger than the screen\n", size.width(), size.height());
            continue;
        }
        // Flush with the screen's edge for the full-screen size, a little in otherwise.
        const QPoint at = size == screen ? QPoint(-BORDER_WIDTH, -BORDER_WIDTH) : QPoint(97, 83);
        if (!print_capture_medians(
                size, runs,
                [at](CaptureFrame &frame) {
                    frame.move(at);
                    return true;
                },
                [kept] { return std::make_unique<KeptGrabber>(kept); }))
            return 1;
    }
    compositor.kill();
    compositor.waitForFinished();
    return 0;
}
