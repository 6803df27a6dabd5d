// The whole capture on a Wayland session, through the desktop portal and through the
// compositor's screen copy, from the trigger to the file written, as capture_latency measures
// the X11 route; then the command line's capture of the same box, and the desktop's own tool
// (grim on sway, gnome-screenshot -f of the whole screen on GNOME, spectacle on KDE Plasma),
// each as a whole process. Run inside one of the tests' headless sessions, e.g.
//   SWAY_OUTPUT=1920x1080 tests/platform/wayland/run_with_sway.sh build/bench/portal_latency
//   GNOME_OUTPUT=1920x1080 tests/platform/gnome/run_with_gnome.sh build/bench/portal_latency
//   KWIN_OUTPUT=1920x1080 KWIN_ALLOWED=build/quendrix tests/platform/kde/run_with_kwin.sh
//       build/bench/portal_latency
// (bench/gnome_bench.sh runs the second). A busy picture fills the output from an X11 window;
// prints medians, asserts nothing.
#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <vector>

#include "bench/busy_picture.h"
#include "bench/capture_timing.h"
#include "capture_frame.h"
#include "capture_metadata.h"
#include "platform_choice.h"
#include "screen_grabber_backends.h"
#include "support/test_support.h"
#include "sway_session.h"
#include "window_position.h"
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

const QPoint FRAME_AT(97, 83);
const QSize BOX(1280, 720);

// sway puts a window where its own command says; GNOME where the window asks.
bool place(QWidget *window, QPoint at)
{
    if (qEnvironmentVariableIsEmpty("SWAYSOCK")) {
        window->move(at);
        QDeadlineTimer deadline(5000);
        while (window_system_position(window->windowHandle()) != at && !deadline.hasExpired())
            QTest::qWait(20);
        return window_system_position(window->windowHandle()) == at;
    }
    const QString title = window->windowTitle();
    return sway_session::wait_for_window(title) &&
           sway_session::command_on(title,
                                    QStringLiteral("floating enable, move absolute position %1 %2")
                                        .arg(at.x())
                                        .arg(at.y())) &&
           sway_session::wait_for_window(title);
}

// The median time of runs runs of a whole process; a negative time where one failed.
double process_median(const QString &program, const QStringList &arguments, const QString &file,
                      int runs)
{
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        QFile::remove(file);
        QProcess process;
        QElapsedTimer clock;
        clock.start();
        process.start(program, arguments);
        if (!process.waitForFinished(30000) || process.exitCode() != 0 || !QFile::exists(file)) {
            std::fprintf(stderr, "%s failed: %s\n", qPrintable(program),
                         process.readAllStandardError().constData());
            return -1;
        }
        times.push_back(clock.nsecsElapsed() / 1e6);
    }
    QFile::remove(file);
    return median(times);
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
    if (!QTest::qWaitForWindowExposed(&desktop) ||
        (!qEnvironmentVariableIsEmpty("SWAYSOCK") && !place(&desktop, QPoint(0, 0))))
        return 1;
    std::printf("Output %dx%d, busy picture, %d runs, medians in ms.\n", screen.width(),
                screen.height(), runs);
    print_capture_header();

    const auto place_frame = [](CaptureFrame &frame) { return place(&frame, FRAME_AT); };
    // The tests' KDE session runs no portal: KWin's own interface is the route there.
    const bool kde = qEnvironmentVariable("XDG_CURRENT_DESKTOP").contains(QLatin1String("KDE"));
    bool ok = true;
    if (!kde) {
        std::printf("the desktop portal\n");
        ok = print_capture_medians(BOX, runs, place_frame, create_portal_grabber);
    }
    const bool sway = !qEnvironmentVariableIsEmpty("SWAYSOCK");
    if (sway || kde) {
        std::printf("%s (the program's choice here)\n",
                    sway ? "the compositor's screen copy" : "KWin's screenshot interface");
        ok = ok &&
             print_capture_medians(BOX, runs, place_frame, [] { return create_screen_grabber(); });
    }

    QTemporaryDir out;
    const QString file = out.filePath(QStringLiteral("bench.png"));
    const QString box = region_text(QRect(FRAME_AT, BOX.size()));
    const double command_line = process_median(
        QStringLiteral(QUENDRIX_PROGRAM),
        {QStringLiteral("--capture"), box, QStringLiteral("--output"), file}, file, runs);
    std::printf("quendrix --capture %s: %.1f\n", qPrintable(box), command_line);
    double own_tool = 0;
    if (kde) {
        own_tool = process_median(QStringLiteral("spectacle"),
                                  {QStringLiteral("-b"), QStringLiteral("-n"), QStringLiteral("-f"),
                                   QStringLiteral("-o"), file},
                                  file, runs);
        std::printf("spectacle -b -n -f (the whole screen): %.1f\n", own_tool);
    } else if (!sway) {
        own_tool = process_median(QStringLiteral("gnome-screenshot"), {QStringLiteral("-f"), file},
                                  file, runs);
        std::printf("gnome-screenshot -f (the whole screen): %.1f\n", own_tool);
    } else {
        own_tool = process_median(QStringLiteral("grim"),
                                  {QStringLiteral("-g"),
                                   QStringLiteral("%1,%2 %3x%4")
                                       .arg(FRAME_AT.x())
                                       .arg(FRAME_AT.y())
                                       .arg(BOX.width())
                                       .arg(BOX.height()),
                                   file},
                                  file, runs);
        std::printf("grim -g (the same box): %.1f\n", own_tool);
    }
    return ok && command_line >= 0 && own_tool >= 0 ? 0 : 1;
}
