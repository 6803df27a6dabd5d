#include "png_writer.h"

#include <QFileDevice>
#include <QImageWriter>

#include "image_pixels.h"

// Only built where no deflate codec is at hand: Qt's own writer, slower but the same kind of
// file.
PngFailure write_png(const PixelBuffer &picture, QIODevice *device, const PngTextChunks &texts)
{
    if (picture.is_null())
        return {PngFailure::Cause::EmptyImage, QString()};
    // The desktop has no alpha: an RGB32 image is written as 8-bit RGB.
    QImage opaque = image_of(picture);
    for (const auto &[keyword, text] : texts)
        opaque.setText(QString::fromLatin1(keyword), QString::fromLatin1(text));
    QImageWriter writer(device, "png");
    const bool written = writer.write(opaque);
    auto *file = qobject_cast<QFileDevice *>(device);
    if (written && (!file || file->flush()))
        return {};
    if (file && file->error() != QFileDevice::NoError)
        return {PngFailure::Cause::Device, file->errorString()};
    return {PngFailure::Cause::Device, writer.errorString()};
}
