#pragma once

#include <cstdint>
#include <vector>

#include "pixel_buffer.h"

// Filters rows of a picture into PNG's filtered form, one row after another. The row above the
// first one is zeros, as PNG defines.
class RowFilter
{
public:
    // The numbers are PNG's filter types; Adaptive picks one of them per row.
    enum class Type { None, Sub, Up, Average, Paeth, Adaptive };

    RowFilter(const PixelBuffer &picture, Type type);

    // A filtered row's bytes: the filter type, then three bytes a pixel.
    static size_t filtered_bytes(int width) { return 1 + size_t(width) * 3; }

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

    const PixelBuffer &_picture;
    Type _type;
    std::vector<uint8_t> _previous;
    std::vector<uint8_t> _current;
};
