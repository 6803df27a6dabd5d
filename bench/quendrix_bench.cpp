// Times the program's own capture path (the screen grabber and the PNG writer behind
// save_capture) on a busy picture shown full screen, and scrot on the same regions.
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench/busy_picture.h"
#include "platform/screen_grabber.h"
#include "png/png_encoder.h"
#include "saving/capture_file.h"

namespace {

class PictureWindow : public QWidget
{
public:
    explicit PictureWindow(const QImage &picture) : _picture(picture)
    {
        setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
        setGeometry(QRect(QPoint(0, 0), picture.size()));
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).drawImage(0, 0, _picture); }

private:
    QImage _picture;
};

// CPU time of the whole process (every thread), which load from other programs hardly moves.
double cpu_ms()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Peak resident memory since the last reset, in bytes.
qint64 status_kib(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

void reset_peak_memory()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

struct OurRun
{
    double grab_ms = 0;
    double save_ms = 0;
    qint64 bytes = 0;
    double grab_mib = 0;  // peak added by the grab alone
    double added_mib = 0; // peak added by the whole capture
};

OurRun run_ours(ScreenGrabber *grabber, const QRect &box, const QString &folder)
{
    OurRun run;
    malloc_trim(0);
    reset_peak_memory();
    const qint64 before_kib = status_kib("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    {
        const GrabResult grabbed = grabber->grab(box);
        run.grab_ms = timer.nsecsElapsed() / 1e6;
        run.grab_mib = (status_kib("VmHWM:") - before_kib) / 1024.0;
        if (grabbed.image.isNull()) {
            std::fprintf(stderr, "grab failed: %s\n", qPrintable(grabbed.error));
            return run;
        }
        timer.restart();
        const SavedCapture saved = save_capture(grabbed.image, folder, QStringLiteral("bench"),
                                                {QDateTime::currentDateTime(), box});
        run.save_ms = timer.nsecsElapsed() / 1e6;
        if (!saved.error.isEmpty())
            std::fprintf(stderr, "save failed: %s\n", qPrintable(saved.error));
        run.bytes = QFileInfo(saved.path).size();
        QFile::remove(saved.path);
    }
    run.added_mib = (status_kib("VmHWM:") - before_kib) / 1024.0;
    return run;
}

// scrot's whole process, from start to exit, as a user would run it.
std::pair<double, qint64> run_scrot(const QRect &box, const QString &folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("scrot.png"));
    QFile::remove(path);
    QElapsedTimer timer;
    timer.start();
    QProcess scrot;
    scrot.start(
        QStringLiteral("scrot"),
        {QStringLiteral("-a"),
         QStringLiteral("%1,%2,%3,%4").arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height()),
         path});
    if (!scrot.waitForFinished(60000) || scrot.exitCode() != 0)
        return {-1, -1};
    return {timer.nsecsElapsed() / 1e6, QFileInfo(path).size()};
}

// The encoder alone on a grabbed picture, into memory, for a few settings.
void compare_settings(const QImage &image)
{
    std::printf("\nEncoder settings on %dx%d (into memory, median of 3):\n", image.width(),
                image.height());
    struct Row
    {
        const char *name;
        PngEncoder::Filter filter;
        int level;
        int threads; // 0: every core
        qsizetype strip_bytes;
    };
    using F = PngEncoder::Filter;
    const Row rows[] = {
        {"up", F::Up, 1, 0, 512 * 1024},
        {"up", F::Up, 3, 0, 512 * 1024},
        {"paeth", F::Paeth, 3, 0, 512 * 1024},
        {"adaptive", F::Adaptive, 1, 0, 512 * 1024},
        {"adaptive", F::Adaptive, 2, 0, 512 * 1024},
        {"adaptive", F::Adaptive, 3, 1, 512 * 1024},
        {"adaptive", F::Adaptive, 3, 2, 512 * 1024},
        {"adaptive", F::Adaptive, 3, 4, 512 * 1024},
        {"adaptive", F::Adaptive, 3, 0, 128 * 1024},
        {"adaptive", F::Adaptive, 3, 0, 256 * 1024},
        {"adaptive", F::Adaptive, 3, 0, 512 * 1024},
        {"adaptive", F::Adaptive, 3, 0, 1024 * 1024},
        {"adaptive", F::Adaptive, 4, 0, 512 * 1024},
        {"adaptive", F::Adaptive, 6, 0, 512 * 1024},
    };
    std::printf("%-10s %5s %7s %9s %9s %9s %11s\n", "filter", "level", "threads", "strip KiB", "ms",
                "cpu ms", "bytes");
    for (const Row &row : rows) {
        PngEncoder::Options options;
        options.filter = row.filter;
        options.level = row.level;
        options.threads = row.threads;
        options.strip_bytes = row.strip_bytes;
        std::vector<double> times, cpu;
        qint64 bytes = 0;
        for (int i = 0; i < 3; ++i) {
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            QElapsedTimer timer;
            timer.start();
            const double cpu_start = cpu_ms();
            PngEncoder(options).encode(image, {}, &buffer);
            times.push_back(timer.nsecsElapsed() / 1e6);
            cpu.push_back(cpu_ms() - cpu_start);
            bytes = buffer.size();
        }
        std::printf("%-10s %5d %7d %9lld %9.1f %9.1f %11lld\n", row.name, row.level,
                    PngEncoder(options).thread_count(image.width(), image.height()),
                    qlonglong(row.strip_bytes / 1024), median(times), median(cpu),
                    qlonglong(bytes));
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    // Big buffers straight from the system and back, so that every capture starts from the
    // same resident memory and its peak shows what it really adds.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
    QApplication app(argc, argv);
    const bool only_settings = app.arguments().contains(QStringLiteral("--only-settings"));
    const bool settings = only_settings || app.arguments().contains(QStringLiteral("--settings"));
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    PictureWindow window(busy_picture(screen));
    window.show();
    // Wait until the server has the picture: a grab of a corner matches what was painted.
    auto grabber = create_screen_grabber();
    QElapsedTimer wait;
    wait.start();
    const QRect probe(screen.width() / 2, screen.height() / 2, 64, 64);
    const QImage expected = busy_picture(screen).copy(probe);
    while (grabber->grab(probe).image != expected && wait.elapsed() < 10000) {
        app.processEvents();
        QThread::msleep(20);
    }
    if (wait.elapsed() >= 10000)
        std::fprintf(stderr, "the picture did not reach the screen\n");

    QTemporaryDir folder;
    std::printf("Screen %dx%d, %d cores. Medians, times in ms; ours = grab + save (encode and\n"
                "write, save_capture); scrot = its whole process; memory = peak added.\n",
                screen.width(), screen.height(), QThread::idealThreadCount());
    std::printf("%-11s %7s %7s %7s %8s %6s %10s %10s %7s %8s %9s %6s\n", "size", "grab", "save",
                "ours", "scrot", "ratio", "bytes", "scrot B", "raw MiB", "grab MiB", "added MiB",
                "x raw");
    const QList<QRect> boxes = {
        {100, 80, 1280, 720}, {200, 150, 1920, 1080}, {0, 0, 3840, 2160}, {0, 0, 16384, 16384}};
    for (const QRect &box : only_settings ? QList<QRect>() : boxes) {
        const bool huge = box.width() > 8192;
        const int runs = huge ? 3 : 7;
        std::vector<double> grabs, saves, totals, added, grab_peaks, scrots;
        qint64 bytes = 0, scrot_bytes = 0;
        for (int i = 0; i < runs; ++i) {
            // Interleaved, so that both see the same machine load.
            const OurRun ours = run_ours(grabber.get(), box, folder.path());
            grabs.push_back(ours.grab_ms);
            saves.push_back(ours.save_ms);
            totals.push_back(ours.grab_ms + ours.save_ms);
            added.push_back(ours.added_mib);
            grab_peaks.push_back(ours.grab_mib);
            bytes = ours.bytes;
            const auto [scrot_ms, scrot_size] = run_scrot(box, folder.path());
            scrots.push_back(scrot_ms);
            scrot_bytes = scrot_size;
        }
        const double raw_mib = double(box.width()) * box.height() * 4 / (1024.0 * 1024.0);
        std::printf(
            "%5dx%-5d %7.1f %7.1f %7.1f %8.1f %6.3f %10lld %10lld %7.1f %8.1f %9.1f %6.3f%s\n",
            box.width(), box.height(), median(grabs), median(saves), median(totals), median(scrots),
            median(totals) / median(scrots), qlonglong(bytes), qlonglong(scrot_bytes), raw_mib,
            median(grab_peaks), median(added), median(added) / raw_mib,
            huge ? "  (scrot: clipped to the screen)" : "");
        std::fflush(stdout);
    }
    if (settings)
        compare_settings(grabber->grab(QRect(QPoint(0, 0), screen)).image);
    return 0;
}
