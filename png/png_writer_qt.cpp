#include "png_writer.h"

#include <QFileDevice>
#include <QImageWriter>

// Only built where zlib is missing: Qt's own writer, slower but the same kind of file.
PngFailure write_png(const QImage &image, QIODevice *device, const PngTextChunks &texts)
{
    // The desktop has no alpha: an RGB32 image is written as 8-bit RGB.
    QImage opaque = image.format() == QImage::Format_RGB32
                        ? image
                        : image.convertToFormat(QImage::Format_RGB32);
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
