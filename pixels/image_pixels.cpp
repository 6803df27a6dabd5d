#include "image_pixels.h"

#include <memory>

namespace {

void release_pixels(void *info)
{
    delete static_cast<PixelBuffer *>(info);
}

} // namespace

PixelBuffer pixels_of(QImage image)
{
    if (image.format() != QImage::Format_RGB32)
        image = image.convertToFormat(QImage::Format_RGB32);
    if (image.isNull())
        return PixelBuffer();
    // Held alone, so that bits() is this image's own memory and copies nothing.
    auto held = std::make_shared<QImage>(std::move(image));
    uchar *bits = held->bits();
    return PixelBuffer(bits, held->size(), held->bytesPerLine(), held);
}

QImage image_of(const PixelBuffer &pixels)
{
    if (pixels.is_null())
        return QImage();
    auto *held = new PixelBuffer(pixels);
    QImage image(pixels.bits(), pixels.width(), pixels.height(), pixels.stride(),
                 QImage::Format_RGB32, release_pixels, held);
    if (image.isNull())
        delete held;
    return image;
}
