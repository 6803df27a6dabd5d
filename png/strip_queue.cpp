#include "strip_queue.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "encoder_threads.h"
#include "png_checksums.h"
#include "strip_deflater.h"

namespace {

constexpr size_t CHUNK_HEAD = 8; // length and type, filled in by the writing thread

// Rows are filtered into a batch of about this many bytes before the codec sees them: large
// enough that a call costs little, small enough to stay in the core's cache.
constexpr size_t BATCH_BYTES = 32 * 1024;

} // namespace

StripQueue::StripQueue(const PixelBuffer &picture, const StripSettings &settings)
    : _picture(picture), _settings(settings)
{
    for (int row = 0; row < picture.height(); row += settings.rows_per_strip) {
        Strip strip;
        strip.first_row = row;
        strip.row_count = std::min(settings.rows_per_strip, picture.height() - row);
        _strips.push_back(std::move(strip));
    }
}

PngFailure StripQueue::run(const Sink &write, int threads)
{
    threads = std::clamp<int>(threads, 1, int(_strips.size()));
    _ahead = size_t(threads) + 1;
    _helpers = std::min(threads - 1, EncoderThreads::MAX_THREADS);
    if (_helpers > 0)
        EncoderThreads::start(_helpers, [this] { _help(); });

    uint32_t adler = 1;
    PngFailure error;
    for (size_t i = 0; i < _strips.size() && !error.failed(); ++i) {
        // While the next strip to write is in the works elsewhere, this thread takes one too.
        std::unique_lock lock(_mutex);
        size_t index = 0;
        while (!_strips[i].ready) {
            if (_take(&index)) {
                lock.unlock();
                _compress_safely(&_strips[index]);
                lock.lock();
                _strips[index].ready = true;
            } else {
                _changed.wait(lock);
            }
        }
        lock.unlock();
        error = {_strips[i].failure, QString()};
        if (!error.failed())
            error = _write(write, &_strips[i], &adler, i + 1 == _strips.size());
        lock.lock();
        _written = i + 1;
        _stop = error.failed();
        _changed.notify_all();
    }
    // The helpers still reach into this queue until each has seen that nothing is left.
    std::unique_lock lock(_mutex);
    _stop = true;
    _changed.notify_all();
    _changed.wait(lock, [this] { return _helpers == 0; });
    return error;
}

bool StripQueue::_take(size_t *index)
{
    if (_stop || _next >= _strips.size() || _next >= _written + _ahead)
        return false;
    *index = _next++;
    return true;
}

void StripQueue::_help()
{
    std::unique_lock lock(_mutex);
    for (;;) {
        size_t index = 0;
        if (_take(&index)) {
            lock.unlock();
            _compress_safely(&_strips[index]);
            lock.lock();
            _strips[index].ready = true;
            _changed.notify_all();
        } else if (_stop || _next >= _strips.size()) {
            break;
        } else {
            _changed.wait(lock);
        }
    }
    --_helpers;
    _changed.notify_all();
}

void StripQueue::_compress(Strip *strip) const
{
    const size_t row_bytes = RowFilter::filtered_bytes(_picture.width());
    const int end_row = strip->first_row + strip->row_count;
    const bool last = end_row == _picture.height();
    RowFilter filter(_picture, _settings.filter);
    StripDeflater deflater(_settings.level);
    if (!deflater.started()) {
        strip->failure = PngFailure::Cause::CompressionNotStarted;
        return;
    }
    // Room for the worst case and both checksums; what stays unwritten costs nothing.
    const size_t raw = row_bytes * size_t(strip->row_count);
    strip->chunk.reserve(CHUNK_HEAD + 2 + deflater.bound(raw) + 8);
    strip->chunk.set_size(CHUNK_HEAD);

    const int batch_rows = int(std::max<size_t>(1, BATCH_BYTES / row_bytes));
    const size_t window = StripDeflater::window_bytes();
    const int primed =
        int(std::min<size_t>(size_t(strip->first_row), (window + row_bytes - 1) / row_bytes));
    // The rows that prime the codec first, then the batches: the codec copies what primes it,
    // and a buffer fewer is 32 KiB less for every thread.
    std::vector<uint8_t> batch(row_bytes *
                               size_t(std::max(std::min(batch_rows, strip->row_count), primed)));
    if (strip->first_row == 0) {
        const std::array<uint8_t, 2> header = StripDeflater::stream_header(_settings.level);
        strip->chunk.append(header.data(), header.size());
    } else {
        // Primed with the filtered rows just above, exactly as the stream holds them.
        const int from = strip->first_row - primed;
        if (from > 0)
            filter.set_above(from - 1);
        for (int row = from; row < strip->first_row; ++row)
            filter.filter(row, batch.data() + row_bytes * size_t(row - from));
        if (!deflater.prime(batch.data(), row_bytes * size_t(primed))) {
            strip->failure = PngFailure::Cause::CompressionFailed;
            return;
        }
    }

    bool ok = true;
    for (int row = strip->first_row; ok && row < end_row; row += batch_rows) {
        const int rows = std::min(batch_rows, end_row - row);
        for (int i = 0; i < rows; ++i)
            filter.filter(row + i, batch.data() + row_bytes * size_t(i));
        const size_t bytes = row_bytes * size_t(rows);
        strip->adler = png_adler32(strip->adler, batch.data(), bytes);
        ok = deflater.compress(batch.data(), bytes, &strip->chunk);
    }
    // A sync flush ends the strip on a byte boundary with no final block: the next strip's
    // data simply follows.
    if (ok)
        ok = deflater.finish(last, &strip->chunk);
    if (!ok) {
        strip->failure = PngFailure::Cause::CompressionFailed;
        return;
    }
    strip->raw_bytes = raw;
    std::memcpy(strip->chunk.data() + 4, "IDAT", 4);
    strip->crc = png_crc32(0, strip->chunk.data() + 4, strip->chunk.size() - 4);
}

void StripQueue::_compress_safely(Strip *strip) const
{
    try {
        _compress(strip);
    } catch (const std::bad_alloc &) {
        strip->chunk.release();
        strip->failure = PngFailure::Cause::NoMemoryToCompress;
    }
}

// Completes a strip's chunk and writes it; the last one also carries the stream's checksum.
PngFailure StripQueue::_write(const Sink &write, Strip *strip, uint32_t *adler, bool last) const
{
    *adler = png_adler32_combine(*adler, strip->adler, strip->raw_bytes);
    if (last) {
        uint8_t checksum[4];
        qToBigEndian<quint32>(*adler, checksum);
        strip->chunk.append(checksum, 4);
        strip->crc = png_crc32(strip->crc, checksum, 4);
    }
    qToBigEndian<quint32>(quint32(strip->chunk.size() - CHUNK_HEAD), strip->chunk.data());
    uint8_t crc[4];
    qToBigEndian<quint32>(strip->crc, crc);
    strip->chunk.append(crc, 4);
    const PngFailure error =
        write(reinterpret_cast<const char *>(strip->chunk.data()), qint64(strip->chunk.size()));
    strip->chunk.release();
    return error;
}
