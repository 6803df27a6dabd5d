#include "row_filter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// On x86-64 the hot loops are built twice, for any processor and for AVX2 (twice as wide), and
// the loader picks the one that suits the machine. Where the tool chain can't (PE files on
// Windows), they are built once.
#if defined(__x86_64__) && defined(__ELF__) && defined(__GNUC__)
#define VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define VECTOR_CLONES
#endif

namespace {

// What each filter predicts a byte from: a to its left, b above, c above left. The loops over
// them have no branches, so that the compiler can vectorise them.
struct Sub
{
    static int16_t predict(int16_t a, int16_t, int16_t) { return a; }
};

struct Up
{
    static int16_t predict(int16_t, int16_t b, int16_t) { return b; }
};

struct Average
{
    static int16_t predict(int16_t a, int16_t b, int16_t) { return int16_t((a + b) >> 1); }
};

struct Paeth
{
    static int16_t predict(int16_t a, int16_t b, int16_t c)
    {
        const int16_t pa = int16_t(std::abs(b - c));
        const int16_t pb = int16_t(std::abs(a - c));
        const int16_t pc = int16_t(std::abs(a + b - 2 * c));
        // a if pa is smallest, else b if pb is, else c: the ties as PNG orders them.
        const int16_t b_or_c = pb <= pc ? b : c;
        return pa <= std::min(pb, pc) ? a : b_or_c;
    }
};

// row and up point past a pixel of zeros, so row[i - 3] and up[i - 3] are always there.
template <typename Filter>
VECTOR_CLONES void filter_row(const uint8_t *row, const uint8_t *up, uint8_t *out, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        out[i] = uint8_t(row[i] - Filter::predict(row[i - 3], up[i], up[i - 3]));
}

// The sum of the filtered bytes taken as signed, without writing them: the usual cheap estimate
// of how well a row packs. 32 bits hold it: a row has at most 3 * 16384 bytes of at most 128.
template <typename Filter>
VECTOR_CLONES uint32_t filtered_cost(const uint8_t *row, const uint8_t *up, size_t n)
{
    uint32_t sum = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t byte = uint8_t(row[i] - Filter::predict(row[i - 3], up[i], up[i - 3]));
        sum += byte < 128 ? byte : 256u - byte;
    }
    return sum;
}

VECTOR_CLONES uint32_t unfiltered_cost(const uint8_t *row, size_t n)
{
    uint32_t sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum += row[i] < 128 ? row[i] : 256u - row[i];
    return sum;
}

uint32_t cost(RowFilter::Type type, const uint8_t *row, const uint8_t *up, size_t n)
{
    using enum RowFilter::Type;
    switch (type) {
    case Sub:
        return filtered_cost<::Sub>(row, up, n);
    case Up:
        return filtered_cost<::Up>(row, up, n);
    case Average:
        return filtered_cost<::Average>(row, up, n);
    case Paeth:
        return filtered_cost<::Paeth>(row, up, n);
    case None:
    case Adaptive:
        break;
    }
    return unfiltered_cost(row, n);
}

void apply(RowFilter::Type type, const uint8_t *row, const uint8_t *up, uint8_t *out, size_t n)
{
    using enum RowFilter::Type;
    out[0] = uint8_t(type);
    switch (type) {
    case Sub:
        return filter_row<::Sub>(row, up, out + 1, n);
    case Up:
        return filter_row<::Up>(row, up, out + 1, n);
    case Average:
        return filter_row<::Average>(row, up, out + 1, n);
    case Paeth:
        return filter_row<::Paeth>(row, up, out + 1, n);
    case None:
    case Adaptive:
        break;
    }
    std::memcpy(out + 1, row, n);
}

// RGB32 is 0xffRRGGBB in native order, whatever the byte order.
VECTOR_CLONES void load_rgb(const uint32_t *pixels, uint8_t *rgb, int width)
{
    for (int x = 0; x < width; ++x) {
        const uint32_t value = pixels[x];
        rgb[3 * x] = uint8_t(value >> 16);
        rgb[3 * x + 1] = uint8_t(value >> 8);
        rgb[3 * x + 2] = uint8_t(value);
    }
}

} // namespace

RowFilter::RowFilter(const PixelBuffer &picture, Type type)
    : _picture(picture), _type(type), _previous(LEFT + size_t(picture.width()) * 3, 0),
      _current(_previous.size(), 0)
{
}

void RowFilter::filter(int row, uint8_t *out)
{
    if (row == 0)
        std::fill(_previous.begin(), _previous.end(), uint8_t(0));
    _load(row);
    const size_t n = size_t(_picture.width()) * 3;
    Type chosen = _type;
    if (_type == Type::Adaptive) {
        uint32_t best_cost = UINT32_MAX;
        // A row that filters to all zeros can't be beaten: common in empty areas.
        for (int i = 0; i < int(Type::Adaptive) && best_cost > 0; ++i) {
            const uint32_t candidate = cost(Type(i), _current_row(), _previous_row(), n);
            if (candidate < best_cost) {
                best_cost = candidate;
                chosen = Type(i);
            }
        }
    }
    apply(chosen, _current_row(), _previous_row(), out, n);
    _previous.swap(_current);
}

void RowFilter::set_above(int row)
{
    _load(row);
    _previous.swap(_current);
}

void RowFilter::_load(int row)
{
    load_rgb(_picture.row(row), _current.data() + LEFT, _picture.width());
}
