/*
 * Lets QImage and PixelBuffer lend each other their pixels, each result keeping the lender alive
 * through a copy on the heap.
 */
#include "image_pixels.h"

#include <memory>

namespace {

void release_pixels(void *info)
{
    // Drops only the image's share: other copies of the buffer keep the pixels.
    delete static_cast<PixelBuffer *>(info);
}

} // namespace

PixelBuffer pixels_of(const QImage &image)
{
    auto held = std::make_shared<QImage>(image.format() == QImage::Format_RGB32
                                             ? image
                                             : image.convertToFormat(QImage::Format_RGB32));
    if (held->isNull())
        return PixelBuffer();
    // constBits: bits() would copy an image whose pixels others share.
    auto *bits = const_cast<uchar *>(held->constBits());
    // held goes along as owner, so the pixels outlive the caller's image.
    return PixelBuffer(bits, held->size(), held->bytesPerLine(), held);
}

QImage image_of(const PixelBuffer &pixels)
{
    if (pixels.is_null())
        return QImage();
    auto *held = new PixelBuffer(pixels);
    QImage image(pixels.bits(), pixels.width(), pixels.height(), pixels.stride(),
                 QImage::Format_RGB32, release_pixels, held);
    // A null image never calls release_pixels.
    if (image.isNull())
        delete held;
    return image;
}
