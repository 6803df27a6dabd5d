#pragma once

#include <QtGlobal>

#include <cstdint>
#include <vector>

// A picture as the encoder reads it: rows of 32-bit 0xffRRGGBB words in native byte order.
struct PixelRows
{
    const uchar *bits = nullptr;
    qsizetype stride = 0;
    int width = 0;
    int height = 0;

    // A filtered row: the filter type, then three bytes a pixel.
    qsizetype filtered_bytes() const { return 1 + qsizetype(width) * 3; }
};

// Filters rows of a picture into PNG's filtered form, one row after another. The row above the
// first one is zeros, as PNG defines.
class RowFilter
{
public:
    // The numbers are PNG's filter types; Adaptive picks one of them per row.
    enum class Type { None, Sub, Up, Average, Paeth, Adaptive };

    RowFilter(const PixelRows &picture, Type type);

    // Filters row (the previous call's row being the one above) into out, filtered_bytes()
    // long. Adaptive takes the filter whose bytes, read as signed, sum smallest.
    void filter(int row, uint8_t *out);

    // Makes row the one above the next filtered row, without filtering it.
    void set_above(int row);

private:
    void _load(int row);
    const uint8_t *_current_row() const { return _current.data() + LEFT; }
    const uint8_t *_previous_row() const { return _previous.data() + LEFT; }

    // Each row is kept with a pixel of zeros on its left, so that the first pixel needs no
    // case of its own: PNG takes the missing neighbours as zeros too.
    static constexpr size_t LEFT = 3;

    const PixelRows &_picture;
    Type _type;
    std::vector<uint8_t> _previous;
    std::vector<uint8_t> _current;
};
