/*
 * Turns a QImage into a PixelBuffer for the other write_png, checking for emptiness first so that
 * null pixels can only mean a failed conversion.
 */
#include "png_writer.h"

#include <QImage>

#include "image_pixels.h"

PngFailure write_png(const QImage &image, QIODevice *device, const PngTextChunks &texts)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return {PngFailure::Cause::EmptyImage, QString()};
    // An RGB32 image is read in place.
    const PixelBuffer pixels = pixels_of(image);
    if (pixels.is_null())
        return {PngFailure::Cause::NoMemoryToConvert, QString()};
    return write_png(pixels, device, texts);
}
