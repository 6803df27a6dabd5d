/*
 * Makes and paints 32-bit pictures whose memory a shared owner frees with the last copy.
 */
#include "pixel_buffer.h"

#include <QRect>

#include <algorithm>
#include <cstdlib>

PixelBuffer::PixelBuffer(uchar *bits, QSize size, qsizetype stride, std::shared_ptr<void> owner)
    : _bits(bits), _size(size), _stride(stride), _owner(std::move(owner))
{
}

PixelBuffer PixelBuffer::allocate(QSize size)
{
    if (size.isEmpty())
        return PixelBuffer();
    // Widened before multiplying: 1920 × 1080 takes 7680 bytes a row, 8294400 in all.
    const qsizetype stride = qsizetype(size.width()) * 4;
    const size_t bytes = size_t(stride) * size_t(size.height());
    auto *bits = static_cast<uchar *>(std::malloc(bytes));
    if (!bits)
        return PixelBuffer();
    PixelBuffer pixels(bits, size, stride, std::shared_ptr<void>(bits, std::free));
    pixels.fill(QRect(QPoint(0, 0), size), 0xff000000u);
    return pixels;
}

void PixelBuffer::fill(const QRect &rect, uint32_t colour) const
{
    // A rect wholly outside gives an empty part, whose bottom lies above its top, so the loop
    // paints nothing.
    const QRect part = rect.intersected(QRect(QPoint(0, 0), _size));
    for (int y = part.top(); y <= part.bottom(); ++y)
        std::fill_n(row(y) + part.left(), part.width(), colour);
}
