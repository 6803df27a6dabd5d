// The whole capture through the desktop portal on a Wayland session, from the trigger to the
// file written, as capture_latency measures the X11 route. Run inside the tests' headless
// session, e.g.
//   SWAY_OUTPUT=1920x1080 tests/wayland/run_with_sway.sh build/bench/portal_latency
// A busy picture fills the output from an X11 window; prints medians, asserts nothing.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QProcessEnvironment>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

#include "app_constants.h"
#include "bench/busy_picture.h"
#include "bench/timing_grabber.h"
#include "capture_frame/capture_frame.h"
#include "platform/platform_choice.h"
#include "support/test_support.h"
#include "wayland/sway_session.h"

namespace {

class PictureWindow : public QWidget
{
public:
    explicit PictureWindow(QImage picture)
        : QWidget(nullptr, Qt::FramelessWindowHint), _picture(std::move(picture))
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFixedSize(_picture.size());
        setWindowTitle(QStringLiteral("busy-desktop"));
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).drawImage(0, 0, _picture); }

private:
    QImage _picture;
};

bool place(const QString &title, QPoint at)
{
    return sway_session::wait_for_window(title) &&
           sway_session::command_on(
               title, QStringLiteral("move absolute position %1 %2").arg(at.x()).arg(at.y())) &&
           sway_session::wait_for_window(title);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    IsolatedSettings isolated;
    QApplication app(argc, argv);
    if (preferred_grabber(QGuiApplication::platformName(),
                          QProcessEnvironment::systemEnvironment()) != GrabberKind::Portal) {
        std::fprintf(stderr, "needs a Wayland session with XWayland (run_with_sway.sh)\n");
        return 1;
    }
    const int runs = 9;
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    PictureWindow desktop(busy_picture(screen));
    desktop.show();
    if (!QTest::qWaitForWindowExposed(&desktop) || !place(desktop.windowTitle(), QPoint(0, 0)))
        return 1;
    std::printf("Portal, output %dx%d, busy picture, %d runs, medians in ms.\n", screen.width(),
                screen.height(), runs);
    std::printf("%-11s %10s %10s %10s %10s %12s\n", "size", "trigger", "minus 140", "grab",
                "after grab", "file bytes");

    const QSize size(1280, 720);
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
        if (!QTest::qWaitForWindowExposed(&frame) || !place(QStringLiteral("Quendrix"), {97, 83}))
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
    std::printf("%4dx%-6d %10.1f %10.1f %10.1f %10.1f %12lld\n", size.width(), size.height(), total,
                total - CAPTURE_DELAY_MS, median(grabs), median(afters),
                static_cast<long long>(bytes));
    return 0;
}
