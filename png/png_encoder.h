#pragma once

#include <QImage>
#include <QString>

#include "png_writer.h"

class QIODevice;

// A fast PNG writer: opaque 8-bit RGB, rows filtered and deflated in horizontal strips on
// several threads at once. Each strip is a raw deflate stream primed with the end of the strip
// above and closed with a sync flush, so the strips join into the one zlib stream PNG needs.
// Rows are filtered as they are compressed: no second copy of the picture is made. Only the
// calling thread touches the device.
class PngEncoder
{
public:
    enum class Filter { None, Sub, Up, Average, Paeth, Adaptive };

    struct Options
    {
        int level = 2;                      // zlib level, 1 (fastest) to 9
        Filter filter = Filter::Adaptive;   // per row, the filter with the smallest sum
        int threads = 0;                    // 0: by cores and size, up to MAX_THREADS
        qsizetype strip_bytes = 256 * 1024; // filtered bytes per strip, roughly
    };

    // Each thread holds about an eighth of a MiB while it works (a deflate state, its rows) and
    // the strip it made until it is written. Ten keep a 3840 x 2160 capture within a tenth of
    // its size; more gain little.
    static constexpr int MAX_THREADS = 10;

    PngEncoder() = default;
    explicit PngEncoder(const Options &options) : _options(options) {}

    // Writes image (any format; an RGB32 image is read in place) with texts as tEXt chunks
    // (Latin-1 keyword and text). Cause::None on success, else why it failed: Device, with the
    // device's own error text, for a failed or short write.
    PngFailure encode(const QImage &image, const PngTextChunks &texts, QIODevice *device) const;

    // The threads that encode would use for height rows of width pixels.
    int thread_count(int width, int height) const;

private:
    Options _options;
};
