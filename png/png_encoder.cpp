#include "png_encoder.h"

#include <QIODevice>
#include <QThread>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace {

using Filter = PngEncoder::Filter;

// Each thread's deflate state is about four times the window: 128 KiB with a 16 KiB window
// and memory level 7, against 256 KiB for zlib's defaults, so a thread per strip costs little
// on a small picture. The filter on the row above already catches what lies one row back; the
// larger window made files about half a percent smaller.
constexpr int WINDOW_BITS = 14;
constexpr int WINDOW_BYTES = 1 << WINDOW_BITS;
constexpr int MEMORY_LEVEL = 7;
constexpr qsizetype CHUNK_HEAD = 8; // length and type, filled in by the writing thread

// Bytes that aren't cleared when allocated: only the pages that deflate writes become resident,
// so a buffer sized for the worst case costs what the data needs.
class ChunkBuffer
{
public:
    uint8_t *data() { return _data.get(); }
    size_t size() const { return _size; }
    size_t capacity() const { return _capacity; }
    void set_size(size_t size) { _size = size; }

    // Makes room for capacity bytes, keeping the data.
    void reserve(size_t capacity)
    {
        if (capacity <= _capacity)
            return;
        std::unique_ptr<uint8_t[]> larger(new uint8_t[capacity]);
        if (_size)
            std::memcpy(larger.get(), _data.get(), _size);
        _data = std::move(larger);
        _capacity = capacity;
    }

    void append(const uint8_t *bytes, size_t count)
    {
        reserve(_size + count);
        std::memcpy(_data.get() + _size, bytes, count);
        _size += count;
    }

    void release()
    {
        _data.reset();
        _size = _capacity = 0;
    }

private:
    std::unique_ptr<uint8_t[]> _data;
    size_t _size = 0;
    size_t _capacity = 0;
};

// One horizontal band of rows, compressed on its own into the body of one IDAT chunk.
struct Strip
{
    int first_row = 0;
    int row_count = 0;
    ChunkBuffer chunk; // CHUNK_HEAD spare bytes, then the deflate data
    uLong crc = 0;     // of "IDAT" and the data so far
    uLong adler = 1;   // of the filtered rows
    z_off_t raw_bytes = 0;
    bool ready = false;
    PngFailure::Cause failure = PngFailure::Cause::None;
};

struct Picture
{
    const uchar *bits = nullptr;
    qsizetype stride = 0;
    int width = 0;
    int height = 0;
    int rows_per_strip = 1;
    qsizetype row_bytes() const { return 1 + qsizetype(width) * 3; }
};

// The row filters over RGB bytes (3 per pixel). The first pixel has no left neighbour; the
// loops after it have no branches, so that the compiler can vectorise them.
void filter_sub(const uint8_t *row, uint8_t *dst, size_t n)
{
    std::memcpy(dst, row, 3);
    for (size_t i = 3; i < n; ++i)
        dst[i] = uint8_t(row[i] - row[i - 3]);
}

void filter_up(const uint8_t *row, const uint8_t *up, uint8_t *dst, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        dst[i] = uint8_t(row[i] - up[i]);
}

void filter_average(const uint8_t *row, const uint8_t *up, uint8_t *dst, size_t n)
{
    for (size_t i = 0; i < 3; ++i)
        dst[i] = uint8_t(row[i] - up[i] / 2);
    for (size_t i = 3; i < n; ++i)
        dst[i] = uint8_t(row[i] - ((row[i - 3] + up[i]) >> 1));
}

void filter_paeth(const uint8_t *row, const uint8_t *up, uint8_t *dst, size_t n)
{
    for (size_t i = 0; i < 3; ++i)
        dst[i] = uint8_t(row[i] - up[i]); // with a = c = 0 the predictor is b
    for (size_t i = 3; i < n; ++i) {
        const int16_t a = row[i - 3];
        const int16_t b = up[i];
        const int16_t c = up[i - 3];
        const int16_t pa = int16_t(std::abs(b - c));
        const int16_t pb = int16_t(std::abs(a - c));
        const int16_t pc = int16_t(std::abs(a + b - 2 * c));
        // a if pa is smallest, else b if pb is, else c: the ties as PNG orders them.
        const int16_t b_or_c = pb <= pc ? b : c;
        const int16_t predictor = pa <= std::min(pb, pc) ? a : b_or_c;
        dst[i] = uint8_t(row[i] - predictor);
    }
}

// The sum of the bytes taken as signed: the usual cheap estimate of how well a row packs.
// 32 bits hold it: a row has at most 3 * 16384 bytes of at most 128 each.
uint32_t signed_sum(const uint8_t *data, size_t n)
{
    uint32_t sum = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t byte = data[i];
        sum += byte < 128 ? byte : 256u - byte;
    }
    return sum;
}

// Filters rows of RGB bytes. The row above the first one is zeros, as PNG defines.
class RowFilter
{
public:
    RowFilter(const Picture &picture, Filter filter)
        : _picture(picture), _filter(filter), _previous(size_t(picture.width) * 3, 0),
          _current(_previous.size())
    {
        if (filter == Filter::Adaptive) {
            for (auto &candidate : _candidates)
                candidate.resize(size_t(picture.row_bytes()));
        }
    }

    // Filters row (the previous call's row being the one above) into out, row_bytes() long.
    void filter(int row, uint8_t *out)
    {
        if (row == 0)
            std::fill(_previous.begin(), _previous.end(), uint8_t(0));
        _load(row);
        if (_filter != Filter::Adaptive) {
            _apply(_filter, out);
        } else {
            uint64_t best_sum = UINT64_MAX;
            size_t best = 0;
            // A row that filters to all zeros can't be beaten: common in empty areas.
            for (size_t i = 0; i < _candidates.size() && best_sum > 0; ++i) {
                const uint64_t sum = _apply(Filter(i), _candidates[i].data());
                if (sum < best_sum) {
                    best_sum = sum;
                    best = i;
                }
            }
            std::memcpy(out, _candidates[best].data(), _candidates[best].size());
        }
        _previous.swap(_current);
    }

    // Makes row the one above the next filtered row, without filtering it.
    void set_above(int row)
    {
        _load(row);
        _previous.swap(_current);
    }

private:
    void _load(int row)
    {
        // RGB32 is 0xffRRGGBB in native order, whatever the byte order.
        const auto *pixel = reinterpret_cast<const QRgb *>(_picture.bits + _picture.stride * row);
        uint8_t *rgb = _current.data();
        for (int x = 0; x < _picture.width; ++x) {
            const QRgb value = pixel[x];
            rgb[0] = uint8_t(value >> 16);
            rgb[1] = uint8_t(value >> 8);
            rgb[2] = uint8_t(value);
            rgb += 3;
        }
    }

    uint64_t _apply(Filter filter, uint8_t *out) const
    {
        const uint8_t *row = _current.data();
        const uint8_t *up = _previous.data();
        const size_t n = _current.size();
        out[0] = uint8_t(filter);
        switch (filter) {
        case Filter::None:
        case Filter::Adaptive:
            std::memcpy(out + 1, row, n);
            break;
        case Filter::Sub:
            filter_sub(row, out + 1, n);
            break;
        case Filter::Up:
            filter_up(row, up, out + 1, n);
            break;
        case Filter::Average:
            filter_average(row, up, out + 1, n);
            break;
        case Filter::Paeth:
            filter_paeth(row, up, out + 1, n);
            break;
        }
        return _filter == Filter::Adaptive ? signed_sum(out + 1, n) : 0;
    }

    const Picture &_picture;
    Filter _filter;
    std::vector<uint8_t> _previous;
    std::vector<uint8_t> _current;
    std::array<std::vector<uint8_t>, 5> _candidates;
};

// Runs deflate on the input until it is consumed (and, with a flush, until it is all out).
// The buffer's size is what deflate has written.
bool deflate_into(z_stream *stream, ChunkBuffer *out, int flush)
{
    for (;;) {
        if (stream->avail_out == 0) {
            // Only where the worst-case estimate fell short.
            const size_t used = out->capacity();
            out->set_size(used);
            out->reserve(used + std::max<size_t>(used / 2, 16384));
            stream->next_out = out->data() + used;
            stream->avail_out = uInt(out->capacity() - used);
        }
        const int status = deflate(stream, flush);
        if (status == Z_STREAM_END)
            return true;
        if (status != Z_OK && status != Z_BUF_ERROR)
            return false;
        if (stream->avail_in == 0 && stream->avail_out != 0)
            return true;
    }
}

void compress_strip(const Picture &picture, const PngEncoder::Options &options, Strip *strip)
{
    const qsizetype row_bytes = picture.row_bytes();
    RowFilter filter(picture, options.filter);
    std::vector<uint8_t> filtered(static_cast<size_t>(row_bytes));

    z_stream stream{};
    if (deflateInit2(&stream, options.level, Z_DEFLATED, -WINDOW_BITS, MEMORY_LEVEL,
                     Z_DEFAULT_STRATEGY) != Z_OK) {
        strip->failure = PngFailure::Cause::CompressionNotStarted;
        return;
    }
    // Room for the worst case, the zlib header, a flush marker and both checksums; what stays
    // unwritten costs nothing.
    const uLong raw = uLong(row_bytes) * uLong(strip->row_count);
    strip->chunk.reserve(CHUNK_HEAD + 2 + deflateBound(&stream, raw) + 64 + 8);
    size_t used = CHUNK_HEAD;
    if (strip->first_row == 0) {
        // The zlib header: deflate with the window above, no dictionary, a level hint.
        const uint8_t level_hint = options.level <= 1 ? 0 : (options.level <= 5 ? 1 : 2);
        const unsigned method = ((WINDOW_BITS - 8) << 4) | 8;
        const unsigned header = (method << 8) | (level_hint << 6);
        strip->chunk.data()[used++] = uint8_t(method);
        strip->chunk.data()[used++] = uint8_t((header | (31 - header % 31)) & 0xff);
    } else {
        // Prime the window with the filtered rows just above, exactly as the stream holds them.
        const int primed =
            int(std::min<qsizetype>(strip->first_row, (WINDOW_BYTES + row_bytes - 1) / row_bytes));
        const int from = strip->first_row - primed;
        std::vector<uint8_t> window(size_t(row_bytes) * primed);
        if (from > 0)
            filter.set_above(from - 1);
        for (int row = from; row < strip->first_row; ++row)
            filter.filter(row, window.data() + size_t(row_bytes) * (row - from));
        const size_t keep = std::min<size_t>(window.size(), WINDOW_BYTES);
        deflateSetDictionary(&stream, window.data() + window.size() - keep, uInt(keep));
    }
    stream.next_out = strip->chunk.data() + used;
    stream.avail_out = uInt(strip->chunk.capacity() - used);

    const int end_row = strip->first_row + strip->row_count;
    bool ok = true;
    for (int row = strip->first_row; ok && row < end_row; ++row) {
        filter.filter(row, filtered.data());
        strip->adler = adler32(strip->adler, filtered.data(), uInt(row_bytes));
        stream.next_in = filtered.data();
        stream.avail_in = uInt(row_bytes);
        ok = deflate_into(&stream, &strip->chunk, Z_NO_FLUSH);
    }
    // A sync flush ends the strip on a byte boundary with no final block: the next strip's
    // data simply follows.
    if (ok)
        ok = deflate_into(&stream, &strip->chunk,
                          end_row == picture.height ? Z_FINISH : Z_SYNC_FLUSH);
    const size_t total = strip->chunk.capacity() - stream.avail_out;
    deflateEnd(&stream);
    if (!ok) {
        strip->failure = PngFailure::Cause::CompressionFailed;
        return;
    }
    strip->chunk.set_size(total);
    strip->raw_bytes = z_off_t(row_bytes) * strip->row_count;
    strip->crc = crc32(crc32(0, reinterpret_cast<const Bytef *>("IDAT"), 4),
                       strip->chunk.data() + CHUNK_HEAD, uInt(total - CHUNK_HEAD));
}

void compress_strip_safely(const Picture &picture, const PngEncoder::Options &options, Strip *strip)
{
    try {
        compress_strip(picture, options, strip);
    } catch (const std::bad_alloc &) {
        strip->chunk.release();
        strip->failure = PngFailure::Cause::NoMemoryToCompress;
    }
}

// Writes all of data, however the device splits it up; the device's error text otherwise.
PngFailure write_all(QIODevice *device, const char *data, qint64 size)
{
    while (size > 0) {
        const qint64 written = device->write(data, size);
        if (written <= 0)
            return {PngFailure::Cause::Device, device->errorString()};
        data += written;
        size -= written;
    }
    return {};
}

PngFailure write_chunk(QIODevice *device, const char *type, const QByteArray &data)
{
    QByteArray chunk(8, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(data.size()), chunk.data());
    std::memcpy(chunk.data() + 4, type, 4);
    chunk += data;
    const uLong crc = crc32(crc32(0, reinterpret_cast<const Bytef *>(type), 4),
                            reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size()));
    char tail[4];
    qToBigEndian<quint32>(quint32(crc), tail);
    chunk.append(tail, 4);
    return write_all(device, chunk.constData(), chunk.size());
}

PngFailure write_header(QIODevice *device, int width, int height, const PngTextChunks &texts)
{
    static const char signature[] = "\x89PNG\r\n\x1a\n";
    PngFailure error = write_all(device, signature, 8);
    if (error.failed())
        return error;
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

// Completes a strip's chunk and writes it; the last one also carries the stream's checksum.
PngFailure write_strip(QIODevice *device, Strip *strip, uLong *adler, bool last)
{
    *adler = adler32_combine(*adler, strip->adler, strip->raw_bytes);
    if (last) {
        uint8_t checksum[4];
        qToBigEndian<quint32>(quint32(*adler), checksum);
        strip->chunk.append(checksum, 4);
        strip->crc = crc32(strip->crc, checksum, 4);
    }
    qToBigEndian<quint32>(quint32(strip->chunk.size() - CHUNK_HEAD), strip->chunk.data());
    std::memcpy(strip->chunk.data() + 4, "IDAT", 4);
    uint8_t crc[4];
    qToBigEndian<quint32>(quint32(strip->crc), crc);
    strip->chunk.append(crc, 4);
    const PngFailure error = write_all(device, reinterpret_cast<const char *>(strip->chunk.data()),
                                       qint64(strip->chunk.size()));
    strip->chunk.release();
    return error;
}

// Strips are taken in order by the workers and written in order by the calling thread; a
// worker stays at most a few strips ahead of the writer, which bounds the memory in flight.
class StripQueue
{
public:
    StripQueue(const Picture &picture, const PngEncoder::Options &options, int threads)
        : _picture(picture), _options(options), _ahead(size_t(threads) + 1)
    {
        for (int row = 0; row < picture.height; row += picture.rows_per_strip) {
            Strip strip;
            strip.first_row = row;
            strip.row_count = std::min(picture.rows_per_strip, picture.height - row);
            _strips.push_back(std::move(strip));
        }
    }

    PngFailure run(QIODevice *device, int threads)
    {
        std::vector<std::jthread> workers;
        for (int i = 0; i < threads; ++i)
            workers.emplace_back([this] { _work(); });
        uLong adler = 1;
        PngFailure error;
        for (size_t i = 0; i < _strips.size() && !error.failed(); ++i) {
            {
                std::unique_lock lock(_mutex);
                _done.wait(lock, [&] { return _strips[i].ready; });
            }
            error = {_strips[i].failure, QString()};
            if (!error.failed())
                error = write_strip(device, &_strips[i], &adler, i + 1 == _strips.size());
            std::lock_guard lock(_mutex);
            _written = i + 1;
            _stop = error.failed();
            _room.notify_all();
        }
        return error;
    }

private:
    void _work()
    {
        for (;;) {
            size_t index;
            {
                std::unique_lock lock(_mutex);
                _room.wait(lock, [&] {
                    return _stop || _next >= _strips.size() || _next < _written + _ahead;
                });
                if (_stop || _next >= _strips.size())
                    return;
                index = _next++;
            }
            compress_strip_safely(_picture, _options, &_strips[index]);
            std::lock_guard lock(_mutex);
            _strips[index].ready = true;
            _done.notify_one();
        }
    }

    const Picture &_picture;
    const PngEncoder::Options &_options;
    std::vector<Strip> _strips;
    size_t _ahead;
    std::mutex _mutex;
    std::condition_variable _done;
    std::condition_variable _room;
    size_t _next = 0;
    size_t _written = 0;
    bool _stop = false;
};

} // namespace

int PngEncoder::thread_count(int width, int height) const
{
    const qsizetype raw = (1 + qsizetype(width) * 3) * height;
    const qsizetype strips =
        std::max<qsizetype>(1, raw / std::max<qsizetype>(1, _options.strip_bytes));
    if (_options.threads > 0) // no more threads than strips
        return int(std::clamp<qsizetype>(strips, 1, std::min(_options.threads, 64)));
    // A thread per strip, on the cores this process may run on.
    const int cores = std::max(1, QThread::idealThreadCount());
    return int(std::clamp<qsizetype>(strips, 1, std::min(cores, MAX_THREADS)));
}

PngFailure PngEncoder::encode(const QImage &image, const PngTextChunks &texts,
                              QIODevice *device) const
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return {PngFailure::Cause::EmptyImage, QString()};
    const QImage source = image.format() == QImage::Format_RGB32
                              ? image
                              : image.convertToFormat(QImage::Format_RGB32);
    if (source.isNull())
        return {PngFailure::Cause::NoMemoryToConvert, QString()};

    Picture picture;
    picture.bits = source.constBits();
    picture.stride = source.bytesPerLine();
    picture.width = source.width();
    picture.height = source.height();
    picture.rows_per_strip =
        int(std::clamp<qsizetype>(_options.strip_bytes / picture.row_bytes(), 1, picture.height));

    Options options = _options;
    options.level = std::clamp(options.level, 1, 9);

    PngFailure error = write_header(device, picture.width, picture.height, texts);
    if (error.failed())
        return error;
    const int threads = thread_count(picture.width, picture.height);
    StripQueue queue(picture, options, threads);
    error = queue.run(device, threads);
    if (error.failed())
        return error;
    return write_chunk(device, "IEND", QByteArray());
}
