#pragma once

#include <QString>

#include "png_writer.h"
#include "row_filter.h"

class QIODevice;

// A fast PNG writer: opaque 8-bit RGB, rows filtered and deflated in horizontal strips on
// several threads at once. Each strip is a raw deflate stream primed with the end of the strip
// above and closed with a sync flush, so the strips join into the one zlib stream PNG needs.
// Rows are filtered as they are compressed: no second copy of the picture is made. Only the
// calling thread touches the device. The file depends on the strips alone, never on the
// threads; the deflate codec is the build's (StripDeflater).
class PngEncoder
{
public:
    using Filter = RowFilter::Type;

    struct Options
    {
        int level = preset_level();       // the codec's level (StripDeflater)
        Filter filter = Filter::Adaptive; // per row, the filter with the smallest sum
        int threads = 0;                  // 0: by the picture's size and the cores
        qsizetype strip_bytes = 0; // filtered bytes per strip, roughly; 0: by the picture's size
    };

    // The most threads the automatic count takes. On 8 cores, one thread encodes 3840 x 2160 in
    // 185 ms, 4 in 61, 8 in 43, 12 in 46 with half as much memory again; the small sizes gain
    // nothing beyond their strips.
    static constexpr int MAX_THREADS = 8;

    // Strips below this size would pay more for their blocks' headers than the threads save.
    static constexpr qsizetype MIN_STRIP_BYTES = 64 * 1024;

    // From now on, at most threads for the automatic count in this whole process (0: no
    // limit but MAX_THREADS). A process that encodes one picture and ends (the command line)
    // pays each thread's set-up (its stack, its allocator's arena, its deflate state) for that
    // picture alone.
    static void limit_automatic_threads(int threads);

    static int preset_level();
    // The largest automatic strip.
    static qsizetype preset_strip_bytes();

    PngEncoder() = default;
    explicit PngEncoder(const Options &options) : _options(options) {}

    // Writes picture with texts as tEXt chunks (Latin-1 keyword and text). Cause::None on
    // success, else why it failed: Device, with the device's own error text, for a failed or
    // short write.
    PngFailure encode(const PixelBuffer &picture, const PngTextChunks &texts,
                      QIODevice *device) const;

    // The threads that encode would use for height rows of width pixels.
    int thread_count(int width, int height) const;

private:
    // Rows per strip for a picture of width x height: the option's strips, or by default
    // strips of the picture's size over MAX_THREADS between MIN_STRIP_BYTES and the preset,
    // so that a small picture, too, spreads over threads. Never by the thread count: the file
    // stays the same whatever the threads.
    int _rows_per_strip(int width, int height) const;

    Options _options;
};
