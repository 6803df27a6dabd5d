// Prints "<case> <sha256>" for the outputs the program makes from fixed inputs: PNG files from
// the encoder, capture names and text chunks, saved files, and the frame's capture and settings
// file. Run it before and after a change that must leave every output as it was, and diff the
// two lists: a line that differs names what changed. Paths inside this run's temporary folder
// are hashed as <TMP>, so that runs compare.
//   <build>/bench/quendrix_reference_outputs [--texts] > outputs.txt
#include <QApplication>
#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>

#include "app_constants.h"
#include "capture_file.h"
#include "capture_frame.h"
#include "capture_metadata.h"
#include "capture_names.h"
#include "image_pixels.h"
#include "messages.h"
#include "output_folder.h"
#include "png_encoder.h"
#include "png_writer.h"
#include "setting_value.h"
#include "support/fake_grabber.h"

namespace {

const QString STAMP = QStringLiteral("20240305_070809");

// This run's temporary folder; set once in main.
QString temp_root;
// With --texts the texts behind the hashes of names and messages are printed too, to see what
// a differing line differs in.
bool show_texts = false;

QString temp_path(const QString &relative)
{
    return QDir(temp_root).filePath(relative);
}

QByteArray without_temp_paths(QString text)
{
    return text.replace(temp_root, QStringLiteral("<TMP>")).toUtf8();
}

void print_case(const QString &name, const QByteArray &bytes)
{
    const QByteArray hash = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    std::printf("%s %s\n", qPrintable(name), hash.constData());
    std::fflush(stdout);
}

void print_text_case(const QString &name, const QString &text)
{
    QByteArray bytes = without_temp_paths(text);
    print_case(name, bytes);
    if (show_texts)
        std::printf("    %s\n", bytes.replace('\n', "\n    ").constData());
}

void print_text_case(const QString &name, const QStringList &lines)
{
    print_text_case(name, lines.join(QLatin1Char('\n')));
}

QByteArray file_bytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Every entry, hidden ones too: a temporary file left behind must change the hash.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QString outcome_text(const SavedCapture &saved)
{
    return saved.path.isEmpty() ? QStringLiteral("failed: ") + messages::reason(saved.failure)
                                : QStringLiteral("saved: ") + saved.path;
}

// The pictures are made here, not taken from the tests' patterns, so that no change elsewhere
// in the tree can alter an input.

// Noise from a pixel's place alone, the same on every run and every machine: murmur3's
// finaliser over the coordinates and the seed.
quint32 noise_at(int x, int y, quint32 seed)
{
    quint32 h = quint32(x) * 0xcc9e2d51U ^ quint32(y) * 0x1b873593U ^ seed * 0x9e3779b9U;
    h = (h ^ (h >> 16)) * 0x85ebca6bU;
    h = (h ^ (h >> 13)) * 0xc2b2ae35U;
    return h ^ (h >> 16);
}

QImage flat(QSize size, QRgb colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QImage gradient(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    const int last_x = std::max(1, size.width() - 1);
    const int last_y = std::max(1, size.height() - 1);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb(x * 255 / last_x, y * 255 / last_y, (x + 2 * y) & 0xff);
    }
    return image;
}

// With Format_ARGB32 the noise reaches the alpha channel too: a translucent picture.
QImage noise(QSize size, quint32 seed, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(size, format);
    const QRgb opaque = format == QImage::Format_RGB32 ? 0xff000000U : 0;
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = noise_at(x, y, seed) | opaque;
    }
    return image;
}

// Flat areas, smooth ramps, grain and noise in blocks side by side, as on a desktop: every row
// filter wins somewhere, and deflate finds long matches as well as literals.
QImage mixed(QSize size, quint32 seed)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const quint32 random = noise_at(x, y, seed);
            const int block = (x / 41 + y / 29 * 3) % 5;
            if (block == 0)
                line[x] = qRgb(236, 236, 240);
            else if (block == 1)
                line[x] = qRgb(x & 0xff, (y * 3) & 0xff, 90);
            else if (block == 2)
                line[x] = qRgb(40 + random % 5, 80 + random % 7, 120 + (x + y) % 11);
            else if (block == 3)
                line[x] = random | 0xff000000U;
            else
                line[x] = (x / 4 + y / 4) % 2 ? qRgb(20, 20, 20) : qRgb(250, 250, 250);
        }
    }
    return image;
}

// The desktop the frame's fake grabber shows: the pixels depend on the global place, so a
// grab of another box gives other bytes.
QImage desktop(const QRect &box)
{
    QImage image(box.size(), QImage::Format_RGB32);
    for (int y = 0; y < box.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < box.width(); ++x)
            line[x] = noise_at(box.x() + x, box.y() + y, 77) | 0xff000000U;
    }
    return image;
}

QByteArray written_png(const QImage &image, const PngTextChunks &texts)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    const PngFailure error = write_png(image, &buffer, texts);
    return !error.failed() ? buffer.data() : "error: " + messages::reason(error).toUtf8();
}

QByteArray encoded_png(const QImage &image, const PngEncoder::Options &options)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    const PngFailure error = PngEncoder(options).encode(pixels_of(image), {}, &buffer);
    return !error.failed() ? buffer.data() : "error: " + messages::reason(error).toUtf8();
}

// A local time of the fixed zone (main sets TZ), then fixed offsets, zones with and without
// summer time, and UTC.
QList<QDateTime> sample_times()
{
    return {
        QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)),
        QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)),
        QDateTime(QDate(2030, 1, 1), QTime(0, 0)),
        QDateTime(QDate(2024, 2, 29), QTime(12, 34, 56, 999)),
        QDateTime(QDate(2024, 5, 1), QTime(14, 3, 9), QTimeZone(9 * 3600)),
        QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59), QTimeZone(-(3 * 3600 + 30 * 60))),
        QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5), QTimeZone::utc()),
        QDateTime(QDate(2024, 7, 1), QTime(9, 0), QTimeZone("America/St_Johns")),
        QDateTime(QDate(2024, 1, 15), QTime(9, 0), QTimeZone("America/St_Johns")),
        QDateTime(QDate(2024, 6, 7), QTime(5, 6, 7), QTimeZone("Asia/Kathmandu")),
    };
}

const CaptureInfo SOME_CAPTURE = {QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)),
                                  QRect(10, 20, 64, 48)};

enum class Content { Flat, Gradient, Noise, Translucent, Mixed };

QImage picture(Content content, QSize size, quint32 seed)
{
    switch (content) {
    case Content::Flat:
        return flat(size, 0xff0a64c8U);
    case Content::Gradient:
        return gradient(size);
    case Content::Noise:
        return noise(size, seed);
    case Content::Translucent:
        return noise(size, seed, QImage::Format_ARGB32);
    case Content::Mixed:
        break;
    }
    return mixed(size, seed);
}

struct PictureCase
{
    QSize size;
    Content content;
    QImage::Format format;
    bool also_without_texts = false;
};

QString case_name(const PictureCase &row)
{
    static const char *const contents[] = {"flat", "gradient", "noise", "translucent", "mixed"};
    const char *format = row.format == QImage::Format_RGB32    ? "rgb32"
                         : row.format == QImage::Format_ARGB32 ? "argb32"
                         : row.format == QImage::Format_RGB888 ? "rgb888"
                                                               : "grayscale8";
    return QStringLiteral("png/%1x%2_%3_%4")
        .arg(row.size.width())
        .arg(row.size.height())
        .arg(QLatin1String(contents[int(row.content)]), QLatin1String(format));
}

void print_png_cases()
{
    using enum Content;
    constexpr auto RGB32 = QImage::Format_RGB32;
    constexpr auto ARGB32 = QImage::Format_ARGB32;
    constexpr auto RGB888 = QImage::Format_RGB888;
    const PictureCase cases[] = {
        {{1, 1}, Flat, RGB32, true},      {{1, 1}, Translucent, ARGB32},
        {{3, 2}, Gradient, RGB888, true}, {{7, 1}, Noise, RGB32},
        {{1, 9}, Noise, RGB32},           {{49, 13}, Gradient, ARGB32},
        {{50, 50}, Flat, RGB32, true},    {{50, 50}, Gradient, RGB32},
        {{50, 50}, Noise, RGB32, true},   {{50, 50}, Noise, RGB888},
        {{50, 50}, Translucent, ARGB32},  {{50, 50}, Gradient, QImage::Format_Grayscale8},
        {{333, 77}, Mixed, RGB32, true},  {{1281, 3}, Gradient, RGB32},
        {{1280, 720}, Flat, RGB32, true}, {{1280, 720}, Gradient, RGB32},
        {{1280, 720}, Noise, RGB32},      {{1280, 720}, Mixed, RGB32, true},
        {{1280, 720}, Mixed, RGB888},     {{1280, 720}, Mixed, ARGB32},
        {{3840, 2160}, Gradient, RGB32},  {{3840, 2160}, Mixed, RGB32, true},
        {{3839, 2161}, Noise, RGB32},
    };
    const PngTextChunks texts = png_text_chunks(SOME_CAPTURE);
    for (const PictureCase &row : cases) {
        // The seed follows the size: the same picture in every format.
        const quint32 seed = quint32(row.size.width() * 7919 + row.size.height());
        const QImage source = picture(row.content, row.size, seed);
        // A translucent picture is made as it is; the others are converted as a caller would.
        const QImage image =
            source.format() == row.format ? source : source.convertToFormat(row.format);
        print_case(case_name(row) + QStringLiteral("/texts"), written_png(image, texts));
        if (row.also_without_texts)
            print_case(case_name(row) + QStringLiteral("/no_texts"), written_png(image, {}));
    }

    // Rows farther apart than their pixels need, as in a view onto a larger buffer.
    const QImage larger = mixed({123 + 16, 45}, 11);
    const QImage view(larger.constBits(), 123, 45, larger.bytesPerLine(), QImage::Format_RGB32);
    print_case(QStringLiteral("png/123x45_padded_stride/texts"), written_png(view, texts));

    // Keywords and texts in Latin-1 beyond ASCII, and an empty text.
    const PngTextChunks latin1 = {{"Comment", "caf\xe9 \xb5s \xa9"}, {"Title", ""}};
    print_case(QStringLiteral("png/20x10_mixed_rgb32/latin1_texts"),
               written_png(mixed({20, 10}, 12), latin1));
}

void print_encoder_cases()
{
    using Options = PngEncoder::Options;
    using Filter = PngEncoder::Filter;
    struct EncoderCase
    {
        const char *name;
        QSize size;
        Options options;
    };
    // The thread count must never change the bytes: the strips depend on their size alone.
    const EncoderCase cases[] = {
        {"threads_1", {1280, 720}, Options{.threads = 1}},
        {"threads_4", {1280, 720}, Options{.threads = 4}},
        {"threads_auto", {1280, 720}, Options{}},
        {"threads_1", {3840, 2160}, Options{.threads = 1}},
        {"threads_10", {3840, 2160}, Options{.threads = PngEncoder::MAX_THREADS}},
        {"threads_auto", {3840, 2160}, Options{}},
        {"filter_none", {301, 97}, Options{.filter = Filter::None, .strip_bytes = 4000}},
        {"filter_sub", {301, 97}, Options{.filter = Filter::Sub, .strip_bytes = 4000}},
        {"filter_up", {301, 97}, Options{.filter = Filter::Up, .strip_bytes = 4000}},
        {"filter_average", {301, 97}, Options{.filter = Filter::Average, .strip_bytes = 4000}},
        {"filter_paeth", {301, 97}, Options{.filter = Filter::Paeth, .strip_bytes = 4000}},
        {"level_1", {640, 480}, Options{.level = 1}},
        {"level_9", {640, 480}, Options{.level = 9}},
        {"strips_2000_threads_3", {257, 600}, Options{.threads = 3, .strip_bytes = 2000}},
    };
    for (const EncoderCase &row : cases) {
        const QImage image = mixed(row.size, quint32(row.size.width() * 7919 + row.size.height()));
        print_case(QStringLiteral("encoder/%1x%2_mixed/%3")
                       .arg(row.size.width())
                       .arg(row.size.height())
                       .arg(QLatin1String(row.name)),
                   encoded_png(image, row.options));
    }
}

// The failure texts are output too: the bar and the command line show them.
void print_png_error_cases()
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    const QString empty =
        messages::reason(write_png(QImage(), &buffer, png_text_chunks(SOME_CAPTURE)));
    print_case(QStringLiteral("png_error/empty_image"),
               empty.toUtf8() + '\n' + QByteArray::number(buffer.size()));

    // The whole picture fits the file's buffer: the failure only shows when it is flushed.
    QFile full(QStringLiteral("/dev/full"));
    const QString full_error =
        full.open(QIODevice::WriteOnly)
            ? messages::reason(write_png(mixed({2, 2}, 13), &full, png_text_chunks(SOME_CAPTURE)))
            : QStringLiteral("no /dev/full");
    print_case(QStringLiteral("png_error/full_disk"), full_error.toUtf8());
}

// Gives path to something else, the way another program might: 0 a file, 1 a folder,
// 2 a symbolic link to nothing.
void take_name(const QString &path, int how)
{
    if (how == 0) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            file.write("taken");
    } else if (how == 1) {
        QDir().mkdir(path);
    } else {
        QFile::link(temp_path(QStringLiteral("nowhere")), path);
    }
}

void print_name_cases()
{
    QStringList names;
    for (int counter : {0, 1, 2, 42, 999, 1000, 12345})
        names << capture_file_name(STAMP, counter);
    print_text_case(QStringLiteral("names/file_names"), names);

    QStringList stamps;
    for (const QDateTime &time : sample_times())
        stamps << capture_time_stamp(time);
    print_text_case(QStringLiteral("names/time_stamps"), stamps);

    // Many captures within one second; each name is then taken, in turn by a file, a folder
    // and a dangling link, all of which block it.
    const QString folder = temp_path(QStringLiteral("names"));
    QDir().mkpath(folder);
    QStringList series;
    for (int i = 0; i < 7; ++i) {
        const QString path = next_free_capture_path(folder, STAMP);
        series << path;
        take_name(path, i % 3);
    }
    print_text_case(QStringLiteral("names/next_free_series"), series);
}

void print_metadata_cases()
{
    QStringList created;
    for (const QDateTime &time : sample_times())
        created << png_creation_time(time);
    print_text_case(QStringLiteral("metadata/creation_times"), created);

    const QList<QRect> regions = {QRect(0, 0, 1, 1), QRect(100, 200, 1280, 720),
                                  QRect(-1280, -40, 50, 16384), QRect(-3, -5, 7, 9)};
    QStringList texts;
    for (const QRect &region : regions)
        texts << region_text(region);
    print_text_case(QStringLiteral("metadata/region_texts"), texts);

    QByteArray chunks;
    const QList<QDateTime> times = sample_times();
    for (qsizetype i = 0; i < regions.size(); ++i) {
        for (const auto &[keyword, text] : png_text_chunks({times.at(i * 2), regions.at(i)}))
            chunks += keyword + '\0' + text + '\n';
    }
    print_case(QStringLiteral("metadata/text_chunks"), chunks);
}

void print_save_cases()
{
    const QImage image = mixed({64, 48}, 14);

    // Three saves in one second: the plain name, then _001 and _002; nothing else is left.
    const QString series = temp_path(QStringLiteral("save/series"));
    QDir().mkpath(series);
    QStringList results;
    for (int i = 1; i <= 3; ++i) {
        const SavedCapture saved = save_capture(image, series, STAMP, SOME_CAPTURE);
        results << outcome_text(saved);
        print_case(QStringLiteral("save/series_%1_bytes").arg(i), file_bytes(saved.path));
    }
    results << entries(series);
    print_text_case(QStringLiteral("save/series_results"), results);

    // A name taken between looking and claiming: the next one is asked for.
    const QString retry = temp_path(QStringLiteral("save/retry"));
    QDir().mkpath(retry);
    take_name(QDir(retry).filePath(QStringLiteral("first.png")), 0);
    QStringList offered = {QStringLiteral("first.png"), QStringLiteral("second.png")};
    const SavedCapture retried = save_capture(
        image, retry, [&] { return QDir(retry).filePath(offered.takeFirst()); }, SOME_CAPTURE);
    print_text_case(QStringLiteral("save/claim_retry"),
                    QStringList{outcome_text(retried)} + entries(retry));

    // An exact path: missing folders made, then the same path again, then one below a file.
    const CaptureInfo west = {
        QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59), QTimeZone(-(3 * 3600 + 30 * 60))),
        QRect(-1280, -40, 64, 48)};
    const QString exact = temp_path(QStringLiteral("save/as/deep/er/shot.png"));
    const QString blocker = temp_path(QStringLiteral("save/as/blocker"));
    QStringList exact_results;
    const SavedCapture first = save_capture_as(image, exact, west);
    print_case(QStringLiteral("save/as_bytes"), file_bytes(first.path));
    exact_results << outcome_text(first) << outcome_text(save_capture_as(image, exact, west));
    take_name(blocker, 0);
    exact_results << outcome_text(save_capture_as(image, blocker + QStringLiteral("/x.png"), west))
                  << outcome_text(
                         save_capture(image, temp_path(QStringLiteral("save/none")), STAMP, west));
    print_text_case(QStringLiteral("save/as_results"), exact_results);

    // The folder's own failures, each in its words.
    QStringList folder_results;
    for (const QString &folder :
         {series, temp_path(QStringLiteral("save/made/a/b/c")), blocker,
          blocker + QStringLiteral("/below/it"),
          temp_path(QStringLiteral("save/") + QString(300, QLatin1Char('n')))})
        folder_results << folder + QStringLiteral(" -> ") +
                              messages::reason(make_output_folder(folder));
    print_text_case(QStringLiteral("save/folder_results"), folder_results);

    print_case(
        QStringLiteral("save/default_output_folder"),
        default_output_folder().replace(QDir::homePath(), QStringLiteral("<HOME>")).toUtf8());
}

// Starts a capture and waits for its end: "ok: message" or "failed: message".
QString run_capture(CaptureFrame *frame)
{
    QString outcome = QStringLiteral("no end within 10 s");
    bool ended = false;
    QEventLoop loop;
    QObject::connect(
        frame, &CaptureFrame::capture_finished, &loop, [&](bool ok, const QString &message) {
            outcome = (ok ? QStringLiteral("ok: ") : QStringLiteral("failed: ")) + message;
            ended = true;
            loop.quit();
        });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    frame->capture();
    // A capture refused at once has ended before the loop would start.
    if (!ended)
        loop.exec();
    return outcome;
}

void print_frame_cases()
{
    const QString shots = temp_path(QStringLiteral("frame/shots/deeper")); // the capture makes it
    CaptureFrame frame;
    frame.set_output_folder(shots);
    // One second for all: the names of a series.
    frame.set_clock([] { return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)); });
    auto grabber =
        std::make_unique<FakeGrabber>([](const QRect &box) { return GrabResult{desktop(box)}; });
    const FakeGrabber *fake = grabber.get();
    frame.set_screen_grabber(std::move(grabber));
    frame.set_capture_size(123, 77, QString(SIZE_MODE_CUSTOM));
    frame.move(210, 140);
    frame.show();

    QStringList outcomes;
    outcomes << run_capture(&frame) << run_capture(&frame);
    frame.set_capture_size(50, 61, QString(SIZE_MODE_CUSTOM));
    frame.move(-20, 7);
    outcomes << run_capture(&frame);
    QStringList boxes;
    for (const QRect &box : fake->boxes)
        boxes << region_text(box);
    print_text_case(QStringLiteral("frame/grab_boxes"), boxes);
    const QStringList saved = entries(shots);
    print_text_case(QStringLiteral("frame/saved_entries"), saved);
    for (qsizetype i = 0; i < 3; ++i)
        print_case(QStringLiteral("frame/capture_%1_bytes").arg(i + 1),
                   file_bytes(QDir(shots).filePath(saved.value(i))));

    // Failures: the grabber's words, a grab without words, one of the wrong size, a folder
    // that can't be made.
    frame.set_screen_grabber(std::make_unique<FakeGrabber>(
        GrabResult{QImage(), {.cause = GrabFailure::Cause::PortalRefused}}));
    outcomes << run_capture(&frame);
    frame.set_screen_grabber(std::make_unique<FakeGrabber>(GrabResult{}));
    outcomes << run_capture(&frame);
    frame.set_screen_grabber(std::make_unique<FakeGrabber>(GrabResult{flat({10, 10}, 0)}));
    outcomes << run_capture(&frame);
    take_name(temp_path(QStringLiteral("frame/blocker")), 0);
    frame.set_output_folder(temp_path(QStringLiteral("frame/blocker/sub")));
    outcomes << run_capture(&frame);
    print_text_case(QStringLiteral("frame/outcomes"), outcomes);

    // Closing writes the settings, output folder included.
    frame.set_output_folder(shots);
    frame.close();
    const QString store =
        temp_path(QStringLiteral("config/%1/%2.conf")
                      .arg(QLatin1String(APP_ORGANIZATION), QLatin1String(APP_NAME)));
    print_text_case(QStringLiteral("frame/settings_file"), QString::fromUtf8(file_bytes(store)));
}

} // namespace

int main(int argc, char *argv[])
{
    // Nothing of the machine's set-up may show in the outputs: a fixed zone whose offset is
    // not whole hours, untranslated system messages, Qt's offscreen platform at scale 1.
    qputenv("TZ", "Asia/Kolkata");
    qputenv("LC_ALL", "C.UTF-8");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    for (const char *name :
         {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR"})
        qunsetenv(name);
    const QTemporaryDir root;
    if (!root.isValid()) {
        std::fprintf(stderr, "no temporary folder: %s\n", qPrintable(root.errorString()));
        return 1;
    }
    temp_root = root.path();
    // The frame's settings store, in place before the first QSettings.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(temp_path(QStringLiteral("config"))));

    QApplication app(argc, argv);
    show_texts = QApplication::arguments().contains(QStringLiteral("--texts"));
    QApplication::setApplicationName(QString::fromLatin1(APP_NAME));
    QApplication::setOrganizationName(QString::fromLatin1(APP_ORGANIZATION));

    print_png_cases();
    print_encoder_cases();
    print_png_error_cases();
    print_name_cases();
    print_metadata_cases();
    print_save_cases();
    print_frame_cases();
    return 0;
}
