#include "png_writer.h"

#include <QFileDevice>

#include "png_encoder.h"

PngFailure write_png(const PixelBuffer &picture, QIODevice *device, const PngTextChunks &texts)
{
    PngFailure failure = PngEncoder().encode(picture, texts, device);
    // A buffered file may only find out at the flush that the disk is full.
    if (auto *file = qobject_cast<QFileDevice *>(device);
        !failure.failed() && file && !file->flush())
        failure = {PngFailure::Cause::Device, file->errorString()};
    return failure;
}
