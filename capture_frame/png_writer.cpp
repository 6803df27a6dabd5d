/*
 * Encodes a capture as PNG onto an open device, with its program name, time and region as text
 * entries, and reports failure as text.
 */
#include "png_writer.h"

#include <QFileDevice>
#include <QImageWriter>

#include "app_constants.h"

QString write_png(const QImage &image, QIODevice *device, const CaptureInfo &info)
{
    // The desktop has no alpha: an RGB32 image is written as 8-bit RGB.
    QImage opaque = image.format() == QImage::Format_RGB32
                        ? image
                        : image.convertToFormat(QImage::Format_RGB32);
    // The texts go on the local image, so the caller's stays unchanged even when both share
    // pixels.
    opaque.setText(QStringLiteral("Software"), QString::fromLatin1(APP_NAME));
    opaque.setText(QStringLiteral("Creation Time"), info.time.toString(Qt::ISODate));
    opaque.setText(QStringLiteral("Capture Region"), QStringLiteral("%1,%2,%3,%4")
                                                         .arg(info.region.x())
                                                         .arg(info.region.y())
                                                         .arg(info.region.width())
                                                         .arg(info.region.height()));
    QImageWriter writer(device, "png");
    if (writer.write(opaque))
        return QString();
    // The file's own error, such as a full disk, says more than the writer's. Other devices, and
    // files without an error, fall through to the writer's text.
    if (auto *file = qobject_cast<QFileDevice *>(device);
        file && file->error() != QFileDevice::NoError)
        return file->errorString();
    return writer.errorString();
}
