#pragma once

#include <QRect>
#include <QSize>
#include <QtGlobal>

#include <cstdint>
#include <memory>

// A picture's pixels in memory, without Qt's GUI: rows of 32-bit 0xffRRGGBB words in
// native byte order (Qt's RGB32), stride bytes apart. Copies share the pixels; their
// memory goes back to its owner with the last copy. What a capture that shows no window grabs,
// encodes and saves. Pixels over an image's (pixels_of) are for reading only.
class PixelBuffer
{
public:
    PixelBuffer() = default;

    // Over memory that owner keeps alive; owner goes with the last copy.
    PixelBuffer(uchar *bits, QSize size, qsizetype stride, std::shared_ptr<void> owner);

    // New pixels of the given size, all black; null where there is no memory for them.
    static PixelBuffer allocate(QSize size);

    bool is_null() const { return !_bits; }
    QSize size() const { return _size; }
    int width() const { return _size.width(); }
    int height() const { return _size.height(); }
    qsizetype stride() const { return _stride; }
    uchar *bits() const { return _bits; }
    uint32_t *row(int y) const { return reinterpret_cast<uint32_t *>(_bits + _stride * y); }

    // Paints the part rect (in the picture's own coordinates, clipped to it) in colour.
    void fill(const QRect &rect, uint32_t colour) const;

private:
    uchar *_bits = nullptr;
    QSize _size;
    qsizetype _stride = 0;
    std::shared_ptr<void> _owner;
};
