#include "png_writer.h"

#include <QFileDevice>

#include "png_encoder.h"

QString write_png(const QImage &image, QIODevice *device, const PngTextChunks &texts)
{
    QString error = PngEncoder().encode(image, texts, device);
    // A buffered file may only find out at the flush that the disk is full.
    if (auto *file = qobject_cast<QFileDevice *>(device); error.isEmpty() && file && !file->flush())
        error = file->errorString();
    return error;
}
