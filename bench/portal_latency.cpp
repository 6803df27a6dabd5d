// The whole capture on a Wayland session, through the desktop portal and through the
// compositor's screen copy, from the trigger to the file written, as capture_latency measures
// the X11 route. Run inside the tests' headless
// session, e.g.
//   SWAY_OUTPUT=1920x1080 tests/platform/wayland/run_with_sway.sh build/bench/portal_latency
// A busy picture fills the output from an X11 window; prints medians, asserts nothing.
#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QTest>

#include <cstdio>

#include "bench/busy_picture.h"
#include "bench/capture_timing.h"
#include "capture_frame.h"
#include "platform_choice.h"
#include "screen_grabber_backends.h"
#include "support/test_support.h"
#include "sway_session.h"
#include "x_server.h"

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
           sway_session::command_on(title,
                                    QStringLiteral("floating enable, move absolute position %1 %2")
                                        .arg(at.x())
                                        .arg(at.y())) &&
           sway_session::wait_for_window(title);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    IsolatedSettings isolated;
    QApplication app(argc, argv);
    if (preferred_grabber(QGuiApplication::platformName(), toolkit_x_server()) !=
        GrabberKind::Wayland) {
        std::fprintf(stderr, "needs a Wayland session with XWayland (run_with_sway.sh)\n");
        return 1;
    }
    const int runs = 9;
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    PictureWindow desktop(busy_picture(screen));
    desktop.show();
    if (!QTest::qWaitForWindowExposed(&desktop) || !place(desktop.windowTitle(), QPoint(0, 0)))
        return 1;
    std::printf("Output %dx%d, busy picture, %d runs, medians in ms.\n", screen.width(),
                screen.height(), runs);
    print_capture_header();

    const auto place_frame = [](CaptureFrame &) {
        return place(QStringLiteral("Quendrix"), QPoint(97, 83));
    };
    std::printf("the desktop portal\n");
    bool ok = print_capture_medians(QSize(1280, 720), runs, place_frame, create_portal_grabber);
    std::printf("the compositor's screen copy (the program's choice here)\n");
    ok = ok && print_capture_medians(QSize(1280, 720), runs, place_frame, create_screen_grabber);
    return ok ? 0 : 1;
}
