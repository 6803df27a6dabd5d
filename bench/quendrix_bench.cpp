// Times the program's own capture path on a busy picture shown full screen: the X11 grab
// through shared memory and through the socket, the PNG writer behind save_capture, the
// memory a capture adds; then the command line's whole process against scrot's over the same
// boxes, and the encoder on 1 to 12 threads.
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/busy_picture.h"
#include "bench/measure.h"
#include "capture_file.h"
#include "capture_metadata.h"
#include "image_pixels.h"
#include "messages.h"
#include "png_encoder.h"
#include "png_writer.h"
#include "screen_grabber.h"
#include "screen_grabber_x11.h"
#include "strip_deflater.h"

#include <xcb/xcb.h>

namespace {

// Bypasses the window manager so that the picture sits at the screen's origin without decoration:
// main compares screen pixels with the picture at the same coordinates.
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

double raw_mib(const QRect &box)
{
    // Four bytes a pixel: 1280x720 gives about 3.5 MiB. The first factor is a double because 16384
    // * 16384 * 4 doesn't fit an int.
    return double(box.width()) * box.height() * 4 / (1024.0 * 1024.0);
}

// Figures of one capture by run_ours; after a failed grab save_ms, bytes and added_mib are still
// 0.
struct OurRun
{
    double grab_ms = 0;
    double save_ms = 0;
    qint64 bytes = 0;
    double added_mib = 0; // peak added by the whole capture
};

// One capture as the command line makes it: a new grabber, so nothing of an earlier grab is
// reused and the peak includes the picture itself.
OurRun run_ours(xcb_connection_t *connection, const QRect &box, const QString &folder)
{
    OurRun run;
    X11ScreenGrabber fresh(connection);
    ScreenGrabber *grabber = &fresh;
    // The reset comes before the baseline is read: it trims the heap and starts a new peak, and
    // the difference to that baseline is what the capture adds.
    reset_peak_memory();
    const qint64 before_kib = status_kib("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    {
        const GrabResult grabbed = grabber->grab(box);
        run.grab_ms = timer.nsecsElapsed() / 1e6;
        if (grabbed.image.isNull()) {
            std::fprintf(stderr, "grab failed: %s\n",
                         qPrintable(messages::reason(grabbed.failure)));
            return run;
        }
        // Restarted so that save_ms covers save_capture alone; the two figures are added up by
        // capture_path.
        timer.restart();
        const SavedCapture saved = save_capture(grabbed.image, folder, QStringLiteral("bench"),
                                                {QDateTime::currentDateTime(), box});
        run.save_ms = timer.nsecsElapsed() / 1e6;
        if (saved.failure.failed())
            std::fprintf(stderr, "save failed: %s\n", qPrintable(messages::reason(saved.failure)));
        run.bytes = QFileInfo(saved.path).size();
        QFile::remove(saved.path);
    }
    // The picture is already freed here, but the peak is a high-water mark and still includes it.
    run.added_mib = peak_added_mib(before_kib);
    return run;
}

// The grab alone; with shared memory, a grab after the first reuses its segment.
double run_grab(ScreenGrabber *grabber, const QRect &box)
{
    // Untimed: it leaves the grabber as a repeated capture finds it, even if its previous box had
    // another size. A failed second grab yields -1.
    grabber->grab(box);
    QElapsedTimer timer;
    timer.start();
    const GrabResult grabbed = grabber->grab(box);
    return grabbed.image.isNull() ? -1 : timer.nsecsElapsed() / 1e6;
}

// Both fields stay at -1 unless the process started, exited by itself and returned 0; bytes also
// stays at -1 where no output path was given.
struct ProcessRun
{
    double ms = -1;
    qint64 bytes = -1;
};

// A whole process, from start to exit, as a user would run it, with its output discarded.
ProcessRun run_process(const char *program, const QStringList &arguments, const QString &path,
                       const QString &steps_file = QString())
{
    if (!path.isEmpty())
        QFile::remove(path);
    // texts owns the bytes that argv points into, so it must stay unchanged until the spawn; the
    // pointers are taken once the list is complete.
    std::vector<QByteArray> texts = {QByteArray(program)};
    for (const QString &argument : arguments)
        texts.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const QByteArray steps_path = QFile::encodeName(steps_file);
    // Standard error goes to the steps file, emptied for each run, so read_steps sees this run's
    // lines alone. Without one, the child shares the benchmark's standard error.
    if (!steps_file.isEmpty())
        posix_spawn_file_actions_addopen(&actions, 2, steps_path.constData(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // With a steps file, the program is told when it was started (command_line_steps.h).
    std::vector<QByteArray> environment;
    for (char **variable = environ; *variable; ++variable)
        environment.emplace_back(*variable);
    // An empty slot at the end of the environment, made before the timer starts and filled in just
    // before the spawn. Nothing may be appended after it, or the reference could dangle. Left
    // empty, it is skipped when envp is built.
    QByteArray &start = environment.emplace_back();
    std::vector<char *> envp;
    ProcessRun run;
    QElapsedTimer timer;
    timer.start();
    if (!steps_file.isEmpty())
        start = "QUENDRIX_STEP_TIMES=" +
                QByteArray::number(qint64(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                              std::chrono::steady_clock::now().time_since_epoch())
                                              .count()));
    for (QByteArray &variable : environment) {
        if (!variable.isEmpty())
            envp.push_back(variable.data());
    }
    envp.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp looks a bare name such as scrot up in PATH. It returns an error number instead
    // of setting a negative result, hence the comparison with 0.
    const bool started =
        posix_spawnp(&pid, program, &actions, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // The order matters: status holds something to test once waitpid has returned this pid. A
    // missing program, a signal or a nonzero exit code returns the untouched -1 values.
    if (!started || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return run;
    // Read after waitpid, so the time includes the exit of the process and its being reaped, but
    // not the removal of the file.
    run.ms = timer.nsecsElapsed() / 1e6;
    if (!path.isEmpty()) {
        run.bytes = QFileInfo(path).size();
        QFile::remove(path);
    }
    return run;
}

// The peak resident memory of a process, in MiB, through GNU time: a child of this big process
// would inherit its peak.
double peak_mib(const QString &program, const QStringList &arguments, const QString &path)
{
    QTemporaryDir dir;
    const QString report = dir.filePath(QStringLiteral("peak"));
    QProcess time;
    // %M is the largest resident size in KiB, written to the report file and divided by 1024
    // below: 20480 becomes 20 MiB. A report that can't be opened gives -1.
    time.start(QStringLiteral("/usr/bin/time"),
               QStringList{QStringLiteral("-f"), QStringLiteral("%M"), QStringLiteral("-o"), report,
                           program} +
                   arguments);
    time.waitForFinished(60000);
    QFile::remove(path);
    QFile file(report);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toDouble() / 1024.0 : -1;
}

void capture_path(xcb_connection_t *connection, const QString &folder)
{
    std::printf(
        "\nThe capture path in one process, medians. shm 1st: a new grabber's shared-memory\n"
        "grab; shm again: a grab that reuses the segment of the one before; socket: GetImage;\n"
        "once: a new grabber's single grab, as the command line grabs (bands for large boxes).\n"
        "save = save_capture (encode and write); ours = shm 1st + save; added = peak resident\n"
        "memory that the capture (shm 1st + save) adds:\n");
    std::printf("%-11s %8s %9s %8s %7s %7s %7s %9s %9s %6s\n", "size", "shm 1st", "shm again",
                "socket", "once", "save", "ours", "raw MiB", "added MiB", "x raw");
    // These two live through the whole table, so their grabs can reuse what an earlier one set up,
    // while run_ours and the Once grabber below start afresh in each run.
    X11ScreenGrabber shared(connection);
    X11ScreenGrabber socket(connection, X11ScreenGrabber::Route::Socket);
    const QList<QRect> boxes = {
        {100, 80, 1280, 720}, {200, 150, 1920, 1080}, {0, 0, 3840, 2160}, {0, 0, 16384, 16384}};
    for (const QRect &box : boxes) {
        // Three runs for the 16384x16384 box, whose raw picture alone takes 1024 MiB.
        const int runs = box.width() > 8192 ? 3 : 7;
        std::vector<double> grabs, again, socket_grabs, once_grabs, saves, totals, added;
        // Each pass measures every route once, so a change in the machine's load falls on all
        // columns alike.
        for (int i = 0; i < runs; ++i) {
            const OurRun ours = run_ours(connection, box, folder);
            grabs.push_back(ours.grab_ms);
            saves.push_back(ours.save_ms);
            totals.push_back(ours.grab_ms + ours.save_ms);
            added.push_back(ours.added_mib);
            again.push_back(run_grab(&shared, box));
            socket_grabs.push_back(run_grab(&socket, box));
            X11ScreenGrabber once(connection, X11ScreenGrabber::Route::Once);
            // Started after the grabber is constructed, so the column holds the grab alone.
            QElapsedTimer timer;
            timer.start();
            const bool grabbed = !once.grab(box).image.isNull();
            once_grabs.push_back(grabbed ? timer.nsecsElapsed() / 1e6 : -1);
        }
        // The last column relates memory to the picture: 7 MiB added for a 1280x720 box of 3.5 MiB
        // raw would print about 2.
        std::printf("%5dx%-5d %8.1f %9.1f %8.1f %7.1f %7.1f %7.1f %9.1f %9.1f %6.3f\n", box.width(),
                    box.height(), median(grabs), median(again), median(socket_grabs),
                    median(once_grabs), median(saves), median(totals), raw_mib(box), median(added),
                    median(added) / raw_mib(box));
        std::fflush(stdout);
    }
}

// The boxes whole processes capture, from a small icon's worth to the whole 4K screen.
const QList<QRect> PROCESS_BOXES = {{100, 80, 100, 100},    {100, 80, 256, 256},
                                    {100, 80, 512, 512},    {100, 80, 1280, 720},
                                    {200, 150, 1920, 1080}, {0, 0, 3840, 2160}};

// What a process that captures box could take at the least: its start as a bare Qt Core
// program, one grab as the command line grabs (a fresh grabber, so nothing is reused), and
// the encoder writing the file with its threads warm.
struct Limit
{
    // -1 stands for a part that could not be measured; run_limit times the parts one after the
    // other, and whole_processes adds up their medians.
    double start_ms = -1;
    double grab_ms = -1;
    double encode_ms = -1;
};

Limit run_limit(xcb_connection_t *connection, const QString &bare_core, const QRect &box,
                const QString &folder)
{
    Limit limit;
    limit.start_ms = run_process(bare_core.toLocal8Bit().constData(), {}, QString()).ms;
    X11ScreenGrabber once(connection, X11ScreenGrabber::Route::Once);
    QElapsedTimer timer;
    timer.start();
    const GrabResult grabbed = once.grab(box);
    limit.grab_ms = timer.nsecsElapsed() / 1e6;
    // The second of two encodings: the encoder's threads and buffers warm, as the least it takes.
    const PixelBuffer pixels = pixels_of(grabbed.image);
    // The second pass overwrites the first one's time. A failed grab gives null pixels, the loop
    // is skipped and encode_ms stays at -1.
    for (int i = 0; i < 2 && !pixels.is_null(); ++i) {
        QFile file(QDir(folder).filePath(QStringLiteral("limit.png")));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return limit;
        timer.restart();
        if (!write_png(pixels, &file, {}).failed())
            limit.encode_ms = timer.nsecsElapsed() / 1e6;
        // Removed each time, so the second pass creates its file anew just as the first did.
        file.remove();
    }
    return limit;
}

// The durations the command line gives for its steps (command_line_steps.h), by name; empty
// where it printed none.
QMap<QString, double> read_steps(const QString &path)
{
    QFile file(path);
    QMap<QString, double> steps;
    if (!file.open(QIODevice::ReadOnly))
        return steps;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (!line.startsWith("quendrix steps (ms): "))
            continue;
        // 21 is the length of the prefix tested above. What follows alternates names and values:
        // "start 3.1 grab 2.0" fills two entries, and a last name without a value is dropped.
        const QList<QByteArray> words = line.mid(21).split(' ');
        for (qsizetype i = 0; i + 1 < words.size(); i += 2)
            steps.insert(QString::fromLatin1(words[i]), words[i + 1].toDouble());
    }
    return steps;
}

// The columns of the steps table, in order. They have to match the names the command line prints,
// since a name not found shows as -1.
const QStringList STEP_NAMES = {QStringLiteral("start"),   QStringLiteral("connect"),
                                QStringLiteral("prepare"), QStringLiteral("grab"),
                                QStringLiteral("encode"),  QStringLiteral("finish")};

void whole_processes(xcb_connection_t *connection, const QString &quendrix,
                     const QString &bare_core, const QString &folder)
{
    std::printf(
        "\nWhole processes, start to exit, interleaved, medians of 25 up to 512 x 512 (a run\n"
        "  of a few milliseconds varies by a tenth) and of 9 above:\n"
        "  quendrix --capture X,Y,W,H --output FILE  against  scrot -a X,Y,W,H FILE;\n"
        "  added = the command line's peak resident memory less its peak for a 1 x 1 box;\n"
        "  limit = start (a bare Qt Core program) + grab (once, as the command line grabs) +\n"
        "  encode (the PNG writer into a file), each measured on its own in the same runs:\n");
    std::printf("%-11s %9s %9s %7s %10s %10s %9s %6s %7s %7s %7s %7s %7s\n", "size", "quendrix",
                "scrot", "ratio", "bytes", "scrot B", "added MiB", "x raw", "start", "grab",
                "encode", "limit", "/limit");
    const QString ours_path = QDir(folder).filePath(QStringLiteral("cli.png"));
    const QString scrot_path = QDir(folder).filePath(QStringLiteral("scrot.png"));
    const QByteArray program = quendrix.toLocal8Bit();
    const auto arguments = [&](const QRect &box) {
        return QStringList{QStringLiteral("--capture"), region_text(box),
                           QStringLiteral("--output"), ours_path};
    };
    const QString steps_path = QDir(folder).filePath(QStringLiteral("steps.txt"));
    // The peak for a 1 x 1 box is what the program needs anyway; subtracting its median leaves the
    // memory the box itself costs, 30 - 18 = 12 MiB for example.
    std::vector<double> baseline;
    for (int i = 0; i < 5; ++i)
        baseline.push_back(peak_mib(quendrix, arguments(QRect(0, 0, 1, 1)), ours_path));
    QList<QMap<QString, double>> step_medians;
    for (const QRect &box : PROCESS_BOXES) {
        std::vector<double> times, scrot, peaks, starts, grabs, encodes;
        QMap<QString, std::vector<double>> steps;
        qint64 bytes = 0, scrot_bytes = 0;
        // The limit is 262144 pixels, so 512x512 still gets 25 runs and 1280x720 gets 9.
        const int runs = qint64(box.width()) * box.height() <= 512 * 512 ? 25 : 9;
        for (int i = 0; i < runs; ++i) {
            const ProcessRun run = run_process(program.constData(), arguments(box), ours_path);
            times.push_back(run.ms);
            bytes = run.bytes;
            // The peak takes a process of its own, started through GNU time, so it isn't mixed
            // into the timed run; it is taken in the first five passes.
            if (i < 5)
                peaks.push_back(peak_mib(quendrix, arguments(box), ours_path));
            const ProcessRun theirs = run_process(
                "scrot", {QStringLiteral("-a"), region_text(box), scrot_path}, scrot_path);
            scrot.push_back(theirs.ms);
            scrot_bytes = theirs.bytes;
            // A separate run for the steps: the timed run above stays without the extra variable
            // and the redirected output. Its own total is not used.
            run_process(program.constData(), arguments(box), ours_path, steps_path);
            const QMap<QString, double> noted = read_steps(steps_path);
            // A step seen for the first time gets an empty list from operator[], so steps holds
            // just the names that the program printed.
            for (auto step = noted.begin(); step != noted.end(); ++step)
                steps[step.key()].push_back(step.value());
            const Limit limit = run_limit(connection, bare_core, box, folder);
            starts.push_back(limit.start_ms);
            grabs.push_back(limit.grab_ms);
            encodes.push_back(limit.encode_ms);
        }
        const double added = median(peaks) - median(baseline);
        // A sum of medians, not a median of sums: 5 + 2 + 8 gives a limit of 15 ms, and a command
        // line median of 18 ms prints 1.20 in the last column.
        const double limit = median(starts) + median(grabs) + median(encodes);
        std::printf("%5dx%-5d %9.1f %9.1f %7.3f %10lld %10lld %9.1f %6.3f %7.1f %7.1f %7.1f %7.1f "
                    "%7.2f\n",
                    box.width(), box.height(), median(times), median(scrot),
                    median(times) / median(scrot), qlonglong(bytes), qlonglong(scrot_bytes), added,
                    added / raw_mib(box), median(starts), median(grabs), median(encodes), limit,
                    median(times) / limit);
        std::fflush(stdout);
        QMap<QString, double> medians;
        for (auto step = steps.begin(); step != steps.end(); ++step)
            medians.insert(step.key(), median(step.value()));
        // Appended even when no steps were read, so that entry i belongs to box i in the table
        // below.
        step_medians.append(medians);
    }

    std::printf("\nThe command line's own steps in the same runs, medians, ms: start = exec and\n"
                "loading up to main(); connect = the X connection; prepare = the locale, the\n"
                "settings, the folder and the temporary file; grab; encode = the PNG\n"
                "into the temporary file; finish = the name claimed, the path printed:\n");
    std::printf("%-11s", "size");
    for (const QString &name : STEP_NAMES)
        std::printf(" %8s", qPrintable(name));
    std::printf(" %8s\n", "sum");
    for (qsizetype i = 0; i < PROCESS_BOXES.size() && i < step_medians.size(); ++i) {
        std::printf("%5dx%-5d", PROCESS_BOXES[i].width(), PROCESS_BOXES[i].height());
        double sum = 0;
        for (const QString &name : STEP_NAMES) {
            const double value = step_medians[i].value(name, -1);
            // A missing step prints as -1 but counts as 0 here, so it doesn't lower the sum.
            sum += std::max(0.0, value);
            std::printf(" %8.2f", value);
        }
        std::printf(" %8.2f\n", sum);
    }
    std::fflush(stdout);
}

// One encoding into a file: wall time, CPU time of the whole process, memory added, bytes.
struct Encoding
{
    double ms = 0;
    double cpu_ms = 0;
    double added_mib = 0;
    qint64 bytes = 0;
};

// With memory, the heap is trimmed first so that the peak shows what the encoding adds; its
// buffers are then fresh pages, as in a new process.
Encoding encode_once(const PixelBuffer &image, const PngEncoder::Options &options,
                     const QString &path, bool memory = false)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    if (memory)
        reset_peak_memory();
    const qint64 before_kib = status_kib("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    const double cpu_start = cpu_ms();
    PngEncoder(options).encode(image, {}, &file);
    // Hands QFile's buffered bytes to the system within the measured time.
    file.flush();
    Encoding encoding;
    encoding.ms = timer.nsecsElapsed() / 1e6;
    encoding.cpu_ms = cpu_ms() - cpu_start;
    // Means something with memory set; without the reset the peak may come from an earlier moment
    // of the process.
    encoding.added_mib = peak_added_mib(before_kib);
    encoding.bytes = file.size();
    file.remove();
    return encoding;
}

const int THREAD_COUNTS[] = {1, 2, 3, 4, 6, 8, 12};

// The encoder alone, into a file, by threads, on grabbed pictures of each size: where more
// threads stop paying. "auto" is what the encoder picks for the size on this machine.
void encoder_threads(ScreenGrabber *grabber, const QString &folder)
{
    std::printf("\nThe encoder into a file by threads, ms (median of 7, threads interleaved):\n");
    std::printf("%-11s %6s", "size", "auto");
    for (int threads : THREAD_COUNTS)
        std::printf(" %6d", threads);
    std::printf("\n");
    const QString path = QDir(folder).filePath(QStringLiteral("threads.png"));
    for (const QRect &box : PROCESS_BOXES) {
        const PixelBuffer image = pixels_of(grabber->grab(box).image);
        // Slot 0 is the automatic choice (threads = 0) and slot i holds THREAD_COUNTS[i - 1], so
        // eight slots for seven counts.
        std::vector<std::vector<double>> times(std::size(THREAD_COUNTS) + 1);
        // Runs outside, thread counts inside: slow drift of the machine is spread over all
        // columns.
        for (int run = 0; run < 7; ++run) {
            for (size_t i = 0; i < times.size(); ++i) {
                PngEncoder::Options options;
                options.threads = i == 0 ? 0 : THREAD_COUNTS[i - 1];
                times[i].push_back(encode_once(image, options, path).ms);
            }
        }
        const int automatic = PngEncoder().thread_count(box.width(), box.height());
        // The auto column reads as time and count, so 12.3/4 is 12.3 ms on four threads.
        std::printf("%5dx%-5d %4.1f/%d", box.width(), box.height(), median(times[0]), automatic);
        for (size_t i = 1; i < times.size(); ++i)
            std::printf(" %6.1f", median(times[i]));
        std::printf("\n");
        std::fflush(stdout);
    }

    // On the largest, what the threads cost beside their time.
    const QRect largest = PROCESS_BOXES.back();
    const PixelBuffer image = pixels_of(grabber->grab(largest).image);
    std::printf("\nThe encoder on %dx%d by threads, from a trimmed heap (median of 5):\n",
                largest.width(), largest.height());
    std::printf("%7s %9s %9s %9s %11s\n", "threads", "ms", "cpu ms", "added MiB", "bytes");
    for (int threads : THREAD_COUNTS) {
        PngEncoder::Options options;
        options.threads = threads;
        std::vector<double> times, cpu, added;
        qint64 bytes = 0;
        // Unlike the table above, each encoding here starts from a trimmed heap and has to fault
        // its pages in again, so the times of the two tables aren't directly comparable.
        for (int i = 0; i < 5; ++i) {
            const Encoding encoding = encode_once(image, options, path, true);
            times.push_back(encoding.ms);
            cpu.push_back(encoding.cpu_ms);
            added.push_back(encoding.added_mib);
            bytes = encoding.bytes;
        }
        std::printf("%7d %9.1f %9.1f %9.2f %11lld\n", threads, median(times), median(cpu),
                    median(added), qlonglong(bytes));
        std::fflush(stdout);
    }
}

// The encoder alone on a grabbed picture, into memory, for a few settings: each filter on one
// thread (what it costs), the codec's levels and strip sizes on the automatic threads.
void compare_settings(const QImage &grabbed)
{
    const PixelBuffer image = pixels_of(grabbed);
    std::printf("\nEncoder settings on %dx%d, %s (into memory, median of 3):\n", image.width(),
                image.height(), StripDeflater::codec_name());
    // One line of the table: the settings as they go into PngEncoder::Options, plus the filter's
    // name for printing.
    struct Row
    {
        const char *name;
        PngEncoder::Filter filter;
        int level;
        int threads; // 0: automatic
        qsizetype strip_bytes;
    };
    using F = PngEncoder::Filter;
    const int preset = PngEncoder::preset_level();
    const qsizetype strip = PngEncoder::preset_strip_bytes();
    std::vector<Row> rows = {
        {"none", F::None, preset, 1, strip},   {"sub", F::Sub, preset, 1, strip},
        {"up", F::Up, preset, 1, strip},       {"average", F::Average, preset, 1, strip},
        {"paeth", F::Paeth, preset, 1, strip}, {"adaptive", F::Adaptive, preset, 1, strip},
    };
    // Both ends are included; the codec gives them, so the number of rows depends on the codec
    // built in.
    for (int level = StripDeflater::lowest_level(); level <= StripDeflater::highest_level();
         ++level)
        rows.push_back({"adaptive", F::Adaptive, level, 0, strip});
    // Half, double and four times the preset: for 256 KiB that would be 128, 512 and 1024 KiB. The
    // preset size itself is used by all rows above.
    for (const qsizetype bytes : {strip / 2, strip * 2, strip * 4})
        rows.push_back({"adaptive", F::Adaptive, preset, 0, bytes});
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
            // A new empty buffer for each pass, so its growth is part of each measured time.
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
        // The count is asked of the encoder with the row's options, so rows with threads = 0 show
        // the number picked for this picture.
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
    const QStringList arguments = app.arguments();
    const bool only = arguments.contains(QStringLiteral("--only"));
    // Without --only the three sections run; with it, just the ones named as well, e.g. --only
    // --threads. --settings is tested apart below and runs only on request.
    const auto wanted = [&](const char *section) {
        return !only || arguments.contains(QString::fromLatin1(section));
    };
    // Both programs are found relative to this one: quendrix one folder up, the bare Qt Core
    // program beside it.
    const QString quendrix =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../quendrix"));
    const QString bare_core =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("quendrix_bare_core"));
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    PictureWindow window(busy_picture(screen));
    window.show();

    // Null where Qt doesn't run on X11. The connection it gives belongs to Qt and is used by the
    // X11 grabbers here, so app has to outlive them.
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) {
        std::fprintf(stderr, "the benchmark needs an X display\n");
        return 1;
    }
    X11ScreenGrabber shared(x11->connection());
    // Wait until the server has the picture: a grab of a corner matches what was painted.
    QElapsedTimer wait;
    wait.start();
    const QRect probe(screen.width() / 2, screen.height() / 2, 64, 64);
    // Drawn a second time instead of read from the window: the fixed seed makes both pictures
    // equal, pixel for pixel.
    const QImage expected = busy_picture(screen).copy(probe);
    while (shared.grab(probe).image != expected && wait.elapsed() < 10000) {
        // The window paints in this thread, so without handling events the picture would never
        // arrive. The loop gives up after 10 seconds, and the benchmark then goes on with a
        // warning.
        app.processEvents();
        QThread::msleep(20);
    }
    if (wait.elapsed() >= 10000)
        std::fprintf(stderr, "the picture did not reach the screen\n");
    // Judged by the last probe grab, which the loop made at least once.
    if (shared.last_transfer() != X11ScreenGrabber::Transfer::SharedMemory)
        std::fprintf(stderr, "the server offers no shared memory: both grabs use the socket\n");

    // Holds the files of all sections and is deleted with its content at the end of main.
    QTemporaryDir folder;
    std::printf("Screen %dx%d, %d cores for this process, PNG deflate by %s. Times in ms.\n",
                screen.width(), screen.height(), QThread::idealThreadCount(),
                StripDeflater::codec_name());
    if (wanted("--path"))
        capture_path(x11->connection(), folder.path());
    if (wanted("--processes"))
        whole_processes(x11->connection(), quendrix, bare_core, folder.path());
    if (wanted("--threads"))
        encoder_threads(&shared, folder.path());
    if (arguments.contains(QStringLiteral("--settings")))
        compare_settings(shared.grab(QRect(QPoint(0, 0), screen)).image);
    return 0;
}
