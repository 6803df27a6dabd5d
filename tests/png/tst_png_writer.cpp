/*
 * Encodes generated pictures as PNG, mostly into memory, and reads the bytes back to compare the
 * pixels, the text chunks or the whole file. Slots ending in _data fill the rows that the slot of
 * the same name then fetches. Pixels go through PngEncoder directly where filter, strips or
 * threads matter, and through write_png where formats, texts or failing devices do. Qt decodes the
 * results, and in one test pngcheck and ImageMagick do too. Two small devices stand in for a full
 * disk and a slow pipe. The automatic thread limit is shared by the whole process, so the test
 * that sets it also lifts it.
 */
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <thread>
#include <vector>

#include "capture_metadata.h"
#include "image_pixels.h"
#include "png_encoder.h"
#include "png_writer.h"
#include "support/patterns.h"
#include "support/test_support.h"

namespace {

// Returns an empty string when the program ended normally with exit code 0, otherwise a message
// for the test log. What it wrote to standard error only shows up in that message, so output holds
// standard output alone and can be taken as raw image bytes.
QString run_tool(const QString &program, const QStringList &arguments, QByteArray *output,
                 const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // Also false when the program could not be started, so a missing tool comes back as an error
    // here and output stays untouched.
    if (!process.waitForFinished(120000))
        return program + QStringLiteral(" did not finish");
    *output = process.readAllStandardOutput();
    // The exit code means something only after a normal exit, so a crash is tested for first.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return program + QStringLiteral(" failed: ") +
               QString::fromLocal8Bit(*output + process.readAllStandardError());
    return QString();
}

// Decodes with ImageMagick, a decoder of its own, into raw RGB bytes. Debian's policy stops it
// at 16000 pixels a side; a policy file of our own lets it read the widest capture.
QString decode_with_imagemagick(const QString &path, QSize size, QImage *image)
{
    // The policy goes beside the picture, so path must lie in a directory the test may write to;
    // the caller's temporary directory takes both away.
    const QString policy_dir = QFileInfo(path).absolutePath();
    QFile policy(QDir(policy_dir).filePath(QStringLiteral("policy.xml")));
    if (!policy.open(QIODevice::WriteOnly))
        return policy.errorString();
    policy.write("<policymap>\n"
                 "  <policy domain=\"resource\" name=\"width\" value=\"64KP\"/>\n"
                 "  <policy domain=\"resource\" name=\"height\" value=\"64KP\"/>\n"
                 "</policymap>\n");
    // Closed before the tool starts: until then the text may still sit in this process's buffer,
    // where another program can't read it.
    policy.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("MAGICK_CONFIGURE_PATH"), policy_dir);
    QByteArray rgb;
    const QString error =
        run_tool(QStringLiteral("convert"),
                 {path, QStringLiteral("-depth"), QStringLiteral("8"), QStringLiteral("rgb:-")},
                 &rgb, environment);
    if (!error.isEmpty())
        return error;
    // The image below is laid over these bytes unchecked, so a short output would be read past its
    // end. Rows are packed: 301 pixels take 903 bytes, where QImage would assume 904 without the
    // explicit stride. The conversion to RGB32 then makes a copy, which the result needs because
    // rgb dies on return.
    if (rgb.size() != qsizetype(size.width()) * size.height() * 3)
        return QStringLiteral("ImageMagick gave %1 bytes").arg(rgb.size());
    *image = QImage(reinterpret_cast<const uchar *>(rgb.constData()), size.width(), size.height(),
                    qsizetype(size.width()) * 3, QImage::Format_RGB888)
                 .convertToFormat(QImage::Format_RGB32);
    return QString();
}

// Accepts at most limit bytes in all; after that every write fails as a full disk does.
class FailingDevice : public QIODevice
{
public:
    // Opens itself, since a QIODevice that isn't open rejects a write before writeData is reached.
    explicit FailingDevice(qint64 limit) : _limit(limit) { open(QIODevice::WriteOnly); }
    QByteArray data;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *bytes, qint64 size) override
    {
        // The write that crosses the limit is taken in part and only the next one fails. With a
        // limit of 20 and 16 bytes held, a write of 8 stores 4 and returns 4; the call after that
        // finds no room and returns -1. So data never grows beyond limit.
        const qint64 room = _limit - data.size();
        if (room <= 0) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        data.append(bytes, qMin(room, size));
        return qMin(room, size);
    }

private:
    qint64 _limit;
};

// Takes only a few bytes per call, as a pipe or socket may: nothing may be lost.
class TrickleDevice : public QIODevice
{
public:
    TrickleDevice() { open(QIODevice::WriteOnly); }
    QByteArray data;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *bytes, qint64 size) override
    {
        // A write of 20 bytes needs three calls, taking 7, 7 and 6; a writer that ignores the
        // returned count loses the rest.
        const qint64 taken = qMin<qint64>(size, 7);
        data.append(bytes, taken);
        return taken;
    }
};

// Fixed time, offset and region, so that two files written from the same picture carry the same
// texts and can be compared byte by byte.
const CaptureInfo SOME_CAPTURE = {
    QDateTime(QDate(2024, 5, 1), QTime(14, 3, 9), QTimeZone(9 * 3600)), QRect(10, 20, 30, 40)};

} // namespace

// Holds no state of its own: each test builds its pictures, devices and encoders afresh. What does
// last from one test to the next is inside the encoder, its thread limit and its kept deflaters.
class TestPngWriter : public QObject
{
    Q_OBJECT

private slots:
    void decodes_to_the_same_pixels_data();
    void decodes_to_the_same_pixels();
    void same_file_whatever_the_thread_count_data();
    void same_file_whatever_the_thread_count();
    void small_pictures_spread_over_threads();
    void automatic_threads_limited_for_the_process();
    void same_file_after_other_pictures();
    void other_formats_and_strides_data();
    void other_formats_and_strides();
    void text_chunks_read_back_data();
    void text_chunks_read_back();
    void failed_write_is_reported_data();
    void failed_write_is_reported();
    void short_writes_lose_nothing();
    void full_disk_is_reported();
    void empty_image_is_refused();
};

void TestPngWriter::decodes_to_the_same_pixels_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("filter");
    QTest::addColumn<qsizetype>("strip_bytes");
    QTest::addColumn<int>("threads");
    QTest::addColumn<int>("blank_rows"); // black rows on top, as beyond the screen
    const auto adaptive = int(PngEncoder::Filter::Adaptive);
    // Taken from the encoder's own defaults, so these rows follow if the default strip size
    // changes.
    const qsizetype normal = PngEncoder::Options().strip_bytes;
    QTest::newRow("1x1") << QSize(1, 1) << adaptive << normal << 0 << 0;
    QTest::newRow("one-pixel row") << QSize(333, 1) << adaptive << normal << 0 << 0;
    QTest::newRow("one-pixel column") << QSize(1, 333) << adaptive << normal << 0 << 0;
    QTest::newRow("odd 1281x721") << QSize(1281, 721) << adaptive << normal << 0 << 0;
    QTest::newRow("16384 wide") << QSize(16384, 40) << adaptive << normal << 0 << 0;
    // One byte is less than any row holds, which asks for the smallest strip possible; nine rows
    // are then shared among four threads.
    QTest::newRow("16384 wide, a row per strip")
        << QSize(16384, 9) << adaptive << qsizetype(1) << 4 << 0;
    // Tiny strips: hundreds of joins, each primed from the rows above.
    QTest::newRow("many strips, 3 threads")
        << QSize(257, 600) << adaptive << qsizetype(2000) << 3 << 0;
    // Same picture and strips as the row before: if only that one fails, look at the threads, if
    // both do, at the joins.
    QTest::newRow("many strips, 1 thread")
        << QSize(257, 600) << adaptive << qsizetype(2000) << 1 << 0;
    // The top 120 of the 300 rows are cleared. The count may not exceed the height, as the test
    // clears the rows through scanLine().
    QTest::newRow("black rows above the picture")
        << QSize(700, 300) << adaptive << qsizetype(9000) << 3 << 120;
    // Forces each fixed filter over a whole picture, as the adaptive choice might never pick some
    // of them. Only the first element spells out its type; the list's type is deduced from it and
    // the braced ones convert to it.
    for (const auto &[name, filter] : {std::pair{"none", PngEncoder::Filter::None},
                                       {"sub", PngEncoder::Filter::Sub},
                                       {"up", PngEncoder::Filter::Up},
                                       {"average", PngEncoder::Filter::Average},
                                       {"paeth", PngEncoder::Filter::Paeth}}) {
        QTest::newRow(qPrintable(QStringLiteral("filter %1").arg(QLatin1String(name))))
            << QSize(301, 97) << int(filter) << qsizetype(4000) << 2 << 0;
    }
}

// Writes one file and decodes it by independent programs. Qt's comparison comes first, so it
// counts even where the other tools are not installed and the row ends as skipped.
void TestPngWriter::decodes_to_the_same_pixels()
{
    QFETCH(QSize, size);
    QFETCH(int, filter);
    QFETCH(qsizetype, strip_bytes);
    QFETCH(int, threads);
    QFETCH(int, blank_rows);
    // The number depends on both sides, with the width weighted, so that 333x1 gives 2637028 and
    // 1x333 gives 8252. Rows of equal size get the same picture on every run, which makes a
    // failure repeatable.
    QImage source = mixed_picture(size, quint32(size.width() * 7919 + size.height()));
    for (int y = 0; y < blank_rows; ++y)
        memset(source.scanLine(y), 0, size_t(source.bytesPerLine()));
    PngEncoder::Options options;
    options.filter = PngEncoder::Filter(filter);
    options.strip_bytes = strip_bytes;
    options.threads = threads;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.png"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    const PngFailure error =
        PngEncoder(options).encode(pixels_of(source), {{"Software", "test"}}, &file);
    QVERIFY2(!error.failed(), qPrintable(error.detail));
    // Hands over whatever the file still buffers before the readers open it again by its path.
    file.close();

    QImageReader reader(path);
    QCOMPARE(reader.format(), QByteArray("png"));
    const QImage by_qt = reader.read();
    QVERIFY2(!by_qt.isNull(), qPrintable(reader.errorString()));
    const QString qt_difference = first_difference(by_qt, source);
    QVERIFY2(qt_difference.isEmpty(), qPrintable(qt_difference));

    // Both tools are looked for before either is used, so a row never passes on half of the
    // outside checks.
    if (QStandardPaths::findExecutable(QStringLiteral("pngcheck")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("convert")).isEmpty())
        QSKIP("pngcheck and ImageMagick are needed (scripts/install-deps.sh test)");
    QByteArray report;
    const QString check_error = run_tool(QStringLiteral("pngcheck"), {path}, &report);
    QVERIFY2(check_error.isEmpty(), qPrintable(check_error));
    QVERIFY2(report.contains("OK"), report.constData());
    QImage by_magick;
    const QString magick_error = decode_with_imagemagick(path, size, &by_magick);
    QVERIFY2(magick_error.isEmpty(), qPrintable(magick_error));
    const QString magick_difference = first_difference(by_magick, source);
    QVERIFY2(magick_difference.isEmpty(), qPrintable(magick_difference));
}

void TestPngWriter::same_file_whatever_the_thread_count_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<qsizetype>("strip_bytes");
    QTest::newRow("strips of 20000 bytes") << QSize(640, 480) << qsizetype(20000);
    // Automatic strips: a small picture is cut into smaller ones than a large picture.
    QTest::newRow("automatic, 256x256") << QSize(256, 256) << qsizetype(0);
    QTest::newRow("automatic, 640x480") << QSize(640, 480) << qsizetype(0);
    QTest::newRow("automatic, 1500x1000") << QSize(1500, 1000) << qsizetype(0);
}

void TestPngWriter::same_file_whatever_the_thread_count()
{
    // The strips are fixed by the picture alone, so a 2-core and a 16-core machine write the
    // same bytes, whichever deflate codec the build has.
    QFETCH(QSize, size);
    QFETCH(qsizetype, strip_bytes);
    const PixelBuffer source = pixels_of(mixed_picture(size, 7));
    QByteArray reference;
    // The file made with one thread becomes the reference, and those of 2, 5 and 12 threads must
    // match it byte for byte. On a mismatch the message is the thread count.
    for (int threads : {1, 2, 5, 12}) {
        PngEncoder::Options options;
        options.threads = threads;
        options.strip_bytes = strip_bytes;
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(!PngEncoder(options).encode(source, {}, &buffer).failed());
        if (reference.isEmpty())
            reference = buffer.data();
        QVERIFY2(buffer.data() == reference, qPrintable(QString::number(threads)));
    }
}

void TestPngWriter::small_pictures_spread_over_threads()
{
    // 256 x 256 is less than one preset strip: cut by its size it spreads over several threads
    // where the cores allow. A picture under the smallest strip stays on one.
    PngEncoder::Options options;
    // Asked for explicitly, so the expected counts don't depend on the cores of the machine
    // running the test.
    options.threads = 8;
    const PngEncoder encoder(options);
    // The first size has 65536 pixels and may use any count from 2 up, leaving the exact strip
    // size free to change. The second, with 10000, must stay on one thread, and the last is large
    // enough for all eight.
    QVERIFY(encoder.thread_count(256, 256) > 1);
    QCOMPARE(encoder.thread_count(100, 100), 1);
    QCOMPARE(encoder.thread_count(3840, 2160), 8);
}

void TestPngWriter::automatic_threads_limited_for_the_process()
{
    // The command line's limit holds for the automatic count only; a count asked for stays.
    const int cores = std::max(1, QThread::idealThreadCount());
    // The automatic count is the number of cores, capped by the encoder's maximum. The limit below
    // is one more cap: with 16 cores it gives 2, with a single core still 1.
    const int unlimited = std::min(cores, PngEncoder::MAX_THREADS);
    QCOMPARE(PngEncoder().thread_count(3840, 2160), unlimited);
    PngEncoder::limit_automatic_threads(2);
    QCOMPARE(PngEncoder().thread_count(3840, 2160), std::min(cores, 2));
    PngEncoder::Options asked;
    asked.threads = 5;
    QCOMPARE(PngEncoder(asked).thread_count(3840, 2160), 5);
    // Zero lifts the limit. It holds for the whole process, so without this the tests that run
    // later would keep encoding with two automatic threads at most.
    PngEncoder::limit_automatic_threads(0);
    QCOMPARE(PngEncoder().thread_count(3840, 2160), unlimited);
}

void TestPngWriter::same_file_after_other_pictures()
{
    // An ended deflater's state is kept for the next one, on any thread: nothing an earlier
    // picture, at another level, left in it may reach a later picture's bytes. Twenty at once
    // are more than are kept, so some of them start with new states, and all must agree.
    const auto encode = [](const PixelBuffer &source, int level, int threads) {
        // A failed encode gives an empty array, so callers must check for that: two failures would
        // otherwise compare as equal.
        PngEncoder::Options options;
        options.level = level;
        options.threads = threads;
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        return PngEncoder(options).encode(source, {}, &buffer).failed() ? QByteArray()
                                                                        : buffer.data();
    };
    const PixelBuffer picture = pixels_of(mixed_picture(QSize(300, 200), 3));
    const PixelBuffer other = pixels_of(mixed_picture(QSize(1500, 1000), 11));
    const int level = PngEncoder::preset_level();
    for (int other_level : {1, 2, 3}) {
        // Encodes the larger picture at another level first, so that states used for it are there
        // to be picked up by the twenty encodes that follow.
        QVERIFY(!encode(other, other_level, 5).isEmpty());
        std::vector<QByteArray> files(20);
        std::vector<std::thread> threads;
        // Each thread writes only its own element and the shared picture is only read, so no lock
        // is needed. The vector has its full size beforehand; growing it now would move the
        // elements the threads refer to.
        for (QByteArray &file : files)
            threads.emplace_back([&] { file = encode(picture, level, 1); });
        // All threads are joined before the first check, because QVERIFY returns from the function
        // on failure and destroying a thread not yet joined ends the program.
        for (std::thread &thread : threads)
            thread.join();
        QVERIFY(!files.front().isEmpty());
        for (const QByteArray &file : files)
            QVERIFY(file == files.front());
        QVERIFY(!encode(other, other_level, 5).isEmpty());
        // Again after the other picture, now on four threads: the bytes must match those made on a
        // single one.
        QVERIFY(encode(picture, level, 4) == files.front());
    }
}

void TestPngWriter::other_formats_and_strides_data()
{
    QTest::addColumn<QImage>("source");
    const QImage base = mixed_picture(QSize(123, 45), 3);
    // At 123 pixels a row has 369 bytes here but QImage aligns it to 372, so even this plain image
    // has gaps between rows. Grayscale has 123 bytes in 124.
    QTest::newRow("RGB888") << base.convertToFormat(QImage::Format_RGB888);
    QTest::newRow("ARGB32 opaque") << base.convertToFormat(QImage::Format_ARGB32);
    QTest::newRow("grayscale") << base.convertToFormat(QImage::Format_Grayscale8);
    // copy() makes an image with rows of its own; the window onto a larger buffer is built in the
    // test itself.
    QTest::newRow("part of a larger picture") << base.copy(QRect(7, 5, 61, 33));
}

// Writes the image twice, first as given, then as RGB32 with a wider stride. Both must decode to
// the same pixels as the source turned into RGB32.
void TestPngWriter::other_formats_and_strides()
{
    QFETCH(QImage, source);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    PngFailure error = write_png(source, &buffer, png_text_chunks(SOME_CAPTURE));
    QVERIFY2(!error.failed(), qPrintable(error.detail));
    const QImage decoded = QImage::fromData(buffer.data(), "png");
    QVERIFY(!decoded.isNull());
    QString difference = first_difference(decoded, source.convertToFormat(QImage::Format_RGB32));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));

    // Rows farther apart than their pixels need, as in a window onto a bigger buffer.
    const QImage rgb32 = source.convertToFormat(QImage::Format_RGB32);
    // For 123 pixels a row is 492 bytes, so the next one starts 556 bytes on. The gap keeps the
    // filler 0x55, since only the pixels are copied in: an encoder that took the rows as packed
    // would bring it into the picture.
    const qsizetype stride = rgb32.bytesPerLine() + 64;
    QByteArray storage(stride * rgb32.height(), char(0x55));
    for (int y = 0; y < rgb32.height(); ++y)
        memcpy(storage.data() + stride * y, rgb32.constScanLine(y), size_t(rgb32.width()) * 4);
    // This image only refers to storage and copies nothing, so storage must stay alive and
    // unchanged until the write is done.
    const QImage padded(reinterpret_cast<const uchar *>(storage.constData()), rgb32.width(),
                        rgb32.height(), stride, QImage::Format_RGB32);
    QBuffer padded_buffer;
    padded_buffer.open(QIODevice::WriteOnly);
    error = write_png(padded, &padded_buffer, png_text_chunks(SOME_CAPTURE));
    QVERIFY2(!error.failed(), qPrintable(error.detail));
    difference = first_difference(QImage::fromData(padded_buffer.data(), "png"), rgb32);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestPngWriter::text_chunks_read_back_data()
{
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QRect>("region");
    QTest::addColumn<QString>("creation_time");
    QTest::addColumn<QString>("capture_region");
    QTest::newRow("east of UTC") << QDateTime(QDate(2024, 5, 1), QTime(14, 3, 9),
                                              QTimeZone(9 * 3600))
                                 << QRect(100, 200, 1280, 720) << "2024-05-01T14:03:09+09:00"
                                 << "100,200,1280,720";
    // The offset is in seconds, -(10800 + 1800) = -12600, and must come out as -03:30 with the
    // sign covering hours and minutes alike. The negative corner must keep both minus signs.
    QTest::newRow("west with half hours, left monitor")
        << QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59), QTimeZone(-(3 * 3600 + 30 * 60)))
        << QRect(-1280, -40, 50, 16384) << "2023-12-31T23:59:59-03:30"
        << "-1280,-40,50,16384";
    // UTC is expected as a numeric offset, +00:00, not as the letter Z.
    QTest::newRow("UTC itself") << QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5), QTimeZone::utc())
                                << QRect(0, 0, 1, 1) << "2025-01-02T03:04:05+00:00"
                                << "0,0,1,1";
}

void TestPngWriter::text_chunks_read_back()
{
    QFETCH(QDateTime, time);
    QFETCH(QRect, region);
    QFETCH(QString, creation_time);
    QFETCH(QString, capture_region);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    const PngFailure error =
        write_png(mixed_picture(QSize(20, 10), 1), &buffer, png_text_chunks({time, region}));
    QVERIFY2(!error.failed(), qPrintable(error.detail));
    // Opening the buffer again puts its position back at the start, where the reader has to find
    // the PNG signature.
    buffer.close();
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    // Asked before the pixels are decoded, so it sees only texts that stand ahead of the picture
    // data.
    QCOMPARE(reader.text(QStringLiteral("Software")), QStringLiteral("Quendrix"));
    // QImageReader::text() files keys with a space under "Description"; the decoded image
    // has every chunk under its own key.
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(image.text(QStringLiteral("Software")), QStringLiteral("Quendrix"));
    QCOMPARE(image.text(QStringLiteral("Creation Time")), creation_time);
    QCOMPARE(image.text(QStringLiteral("Capture Region")), capture_region);
}

void TestPngWriter::failed_write_is_reported_data()
{
    QTest::addColumn<qint64>("limit");
    // Where the device gives out: in the signature, the header, a text, the picture, the end.
    QTest::newRow("nothing") << qint64(0);
    // The signature takes 8 bytes and the header chunk 25, so the header spans bytes 8 to 32 and
    // 20 falls inside it. The next limit, 60, lies beyond it.
    QTest::newRow("in the header") << qint64(20);
    QTest::newRow("in a text chunk") << qint64(60);
    QTest::newRow("in the picture") << qint64(30000);
    // Negative limits count from the end of the file, whose size is known only once it is written.
    // The end chunk is 12 bytes long, so 6 from the end is its middle.
    QTest::newRow("in the end chunk") << qint64(-6);
}

// Writes the picture once in full to learn the right bytes, then again to a device that gives out
// at the limit. The failure must carry the device's own error text.
void TestPngWriter::failed_write_is_reported()
{
    QFETCH(qint64, limit);
    const QImage source = mixed_picture(QSize(400, 300), 11);
    QBuffer whole;
    whole.open(QIODevice::WriteOnly);
    QVERIFY(!write_png(source, &whole, png_text_chunks(SOME_CAPTURE)).failed());
    if (limit < 0)
        limit += whole.size();
    // A limit at or past the file's size would never make the device fail, and the row would test
    // nothing.
    QVERIFY(limit < whole.size());

    FailingDevice device(limit);
    const PngFailure error = write_png(source, &device, png_text_chunks(SOME_CAPTURE));
    QCOMPARE(error.cause, PngFailure::Cause::Device);
    QCOMPARE(error.detail, QStringLiteral("No space left on device"));
    // What got through is exactly the start of the good file: nothing is skipped, repeated or
    // written out of order before the failure. This relies on both writes producing the same
    // bytes.
    QCOMPARE(device.data, whole.data().left(limit));
}

void TestPngWriter::short_writes_lose_nothing()
{
    const QImage source = mixed_picture(QSize(300, 200), 5);
    TrickleDevice device;
    const PngFailure error = write_png(source, &device, png_text_chunks(SOME_CAPTURE));
    QVERIFY2(!error.failed(), qPrintable(error.detail));
    const QString difference = first_difference(QImage::fromData(device.data, "png"), source);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestPngWriter::full_disk_is_reported()
{
#ifdef Q_OS_WIN
    QSKIP("/dev/full is a Linux device; wine lends it to Windows programs");
#endif
    // Linux opens this device like any file but refuses each write for lack of space.
    QFile full(QStringLiteral("/dev/full"));
    if (!full.open(QIODevice::WriteOnly))
        QSKIP("no /dev/full here");
    // Small enough for the file's buffer: the failure only shows when it is flushed.
    const PngFailure error =
        write_png(mixed_picture(QSize(2, 2), 1), &full, png_text_chunks(SOME_CAPTURE));
    // Passes only if write_png flushes the file itself before it reports; left to the caller's
    // close, this error would go unseen.
    QCOMPARE(error.cause, PngFailure::Cause::Device);
    QVERIFY2(error.detail.contains(QStringLiteral("No space left on device")),
             qPrintable(error.detail));
    // A new file object, as the first still holds its error and its unwritten bytes. The larger
    // picture doesn't fit the file's buffer, so here the failure comes up while writing.
    QFile full_again(QStringLiteral("/dev/full"));
    QVERIFY(full_again.open(QIODevice::WriteOnly));
    const PngFailure big_error =
        write_png(mixed_picture(QSize(900, 700), 2), &full_again, png_text_chunks(SOME_CAPTURE));
    QCOMPARE(big_error.cause, PngFailure::Cause::Device);
    QVERIFY2(big_error.detail.contains(QStringLiteral("No space left on device")),
             qPrintable(big_error.detail));
}

void TestPngWriter::empty_image_is_refused()
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // A null image has a cause of its own, apart from device errors, and is refused before the
    // signature goes out: the buffer stays empty.
    QCOMPARE(write_png(QImage(), &buffer, png_text_chunks(SOME_CAPTURE)).cause,
             PngFailure::Cause::EmptyImage);
    QCOMPARE(buffer.size(), 0);
}

// Runs without a GUI application, so no display is needed; QImage and its readers work without
// one.
QTEST_GUILESS_MAIN(TestPngWriter)
#include "tst_png_writer.moc"
