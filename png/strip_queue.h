#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "chunk_buffer.h"
#include "png_writer.h"
#include "row_filter.h"

// How a picture's rows are filtered and compressed.
struct StripSettings
{
    int level = 0; // within the codec's range
    RowFilter::Type filter = RowFilter::Type::Adaptive;
    int rows_per_strip = 1;
};

// The IDAT chunks of one picture, a strip of rows each, compressed on several threads and
// written in order by the thread that runs the queue, which compresses strips too while the
// next one to write is still in the works. A thread stays at most a few strips ahead of the
// writing, which bounds the memory in flight.
class StripQueue
{
public:
    StripQueue(const PixelBuffer &picture, const StripSettings &settings);

    // Takes bytes to write; says why they could not be written, if they could not.
    using Sink = std::function<PngFailure(const char *data, qint64 size)>;

    // Compresses every strip on threads threads (this one included) and hands the chunks to
    // write in order. Cause::None on success, else why it failed.
    PngFailure run(const Sink &write, int threads);

private:
    struct Strip
    {
        int first_row = 0;
        int row_count = 0;
        ChunkBuffer chunk;  // CHUNK_HEAD spare bytes, then the deflate data
        uint32_t crc = 0;   // of the chunk's type and data, once compressed
        uint32_t adler = 1; // of the filtered rows
        uint64_t raw_bytes = 0;
        bool ready = false;
        PngFailure::Cause failure = PngFailure::Cause::None;
    };

    bool _take(size_t *index);
    void _help();
    void _compress(Strip *strip) const;
    void _compress_safely(Strip *strip) const;
    PngFailure _write(const Sink &write, Strip *strip, uint32_t *adler, bool last) const;

    const PixelBuffer &_picture;
    const StripSettings _settings;
    std::vector<Strip> _strips;
    size_t _ahead = 1;
    std::mutex _mutex;
    std::condition_variable _changed;
    size_t _next = 0;
    size_t _written = 0;
    int _helpers = 0;
    bool _stop = false;
};
