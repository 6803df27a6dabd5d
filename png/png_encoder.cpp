/*
 * Writes a PNG front to back: the signature, IHDR and tEXt chunks here, the IDAT chunks through a
 * StripQueue, then IEND. encode() fixes the rows per strip from the picture and options, and the
 * thread count follows from the number of strips. Output goes through write_all, and the first
 * failure ends the encoding, leaving on the device what it had already taken. Encoders share only
 * the process-wide limit on automatic threads.
 */
#include "png_encoder.h"

#include <QIODevice>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "png_checksums.h"
#include "strip_deflater.h"
#include "strip_queue.h"

namespace {

// Writes all of data, however the device splits it up; the device's error text otherwise.
PngFailure write_all(QIODevice *device, const char *data, qint64 size)
{
    while (size > 0) {
        // A write of zero bytes counts as a failure too, or the loop would never end.
        const qint64 written = device->write(data, size);
        if (written <= 0)
            return {PngFailure::Cause::Device, device->errorString()};
        data += written;
        size -= written;
    }
    return {};
}

// Builds the whole chunk in memory and writes it in one go. The length counts data alone, while
// the CRC also covers the type, hence the offset of 4. Empty data, as in IEND, gives 12 bytes.
PngFailure write_chunk(QIODevice *device, const char *type, const QByteArray &data)
{
    QByteArray chunk(8, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(data.size()), chunk.data());
    std::memcpy(chunk.data() + 4, type, 4);
    chunk += data;
    char tail[4];
    qToBigEndian<quint32>(png_crc32(0, chunk.constData() + 4, size_t(chunk.size() - 4)), tail);
    chunk.append(tail, 4);
    return write_all(device, chunk.constData(), chunk.size());
}

PngFailure write_header(QIODevice *device, int width, int height, const PngTextChunks &texts)
{
    static const char signature[] = "\x89PNG\r\n\x1a\n";
    PngFailure error = write_all(device, signature, 8);
    if (error.failed())
        return error;
    // Bytes 10 to 12 stay zero: deflate, the standard filters, no interlacing.
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(quint32(width), header.data());
    qToBigEndian<quint32>(quint32(height), header.data() + 4);
    header[8] = 8; // bits per channel
    header[9] = 2; // colour type: RGB
    error = write_chunk(device, "IHDR", header);
    for (const auto &[keyword, text] : texts) {
        if (error.failed())
            break;
        error = write_chunk(device, "tEXt", keyword + '\0' + text);
    }
    return error;
}

// Atomic, as encoders on other threads may read it while it is set.
std::atomic<int> automatic_thread_limit{0};

} // namespace

void PngEncoder::limit_automatic_threads(int threads)
{
    automatic_thread_limit = std::max(0, threads);
}

int PngEncoder::preset_level()
{
    return StripDeflater::preset_level();
}

qsizetype PngEncoder::preset_strip_bytes()
{
    return 256 * 1024;
}

int PngEncoder::_rows_per_strip(int width, int height) const
{
    const qsizetype row_bytes = qsizetype(RowFilter::filtered_bytes(width));
    // For 640 x 480, a row is 1921 bytes and an eighth of the picture 115260, so strips get 60
    // rows and there are 8.
    const qsizetype strip_bytes =
        _options.strip_bytes > 0
            ? _options.strip_bytes
            : std::clamp(row_bytes * height / MAX_THREADS, MIN_STRIP_BYTES, preset_strip_bytes());
    // At least one row, even where a single row exceeds strip_bytes.
    return int(std::clamp<qsizetype>(strip_bytes / row_bytes, 1, std::max(1, height)));
}

int PngEncoder::thread_count(int width, int height) const
{
    const qsizetype rows_per_strip = _rows_per_strip(width, height);
    const qsizetype strips = (height + rows_per_strip - 1) / rows_per_strip;
    if (_options.threads > 0) // no more threads than strips
        return int(std::clamp<qsizetype>(strips, 1, std::min(_options.threads, 64)));
    // A thread per strip, on the cores this process may use, up to MAX_THREADS.
    const int cores = std::max(1, QThread::idealThreadCount());
    // Read once, so that the test and the minimum see the same value.
    const int limit = automatic_thread_limit;
    const int most = limit > 0 ? std::min(limit, MAX_THREADS) : MAX_THREADS;
    return int(std::clamp<qsizetype>(strips, 1, std::min(cores, most)));
}

PngFailure PngEncoder::encode(const PixelBuffer &picture, const PngTextChunks &texts,
                              QIODevice *device) const
{
    if (picture.is_null() || picture.width() <= 0 || picture.height() <= 0)
        return {PngFailure::Cause::EmptyImage, QString()};

    StripSettings settings;
    settings.level =
        std::clamp(_options.level, StripDeflater::lowest_level(), StripDeflater::highest_level());
    settings.filter = _options.filter;
    settings.rows_per_strip = _rows_per_strip(picture.width(), picture.height());

    PngFailure error = write_header(device, picture.width(), picture.height(), texts);
    if (error.failed())
        return error;
    StripQueue queue(picture, settings);
    error =
        queue.run([device](const char *data, qint64 size) { return write_all(device, data, size); },
                  thread_count(picture.width(), picture.height()));
    if (error.failed())
        return error;
    return write_chunk(device, "IEND", QByteArray());
}
