/*
 * Turns the outcome of a KWin screenshot call into a failure cause or an image of the requested
 * box. The reply's values are checked before the buffer is read as pixels. The scale then comes
 * from the picture's width, and device_part maps both the picture and the screens with it, so that
 * they line up in the box's device pixels.
 */
#include "kwin_picture.h"

#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

const QString ERROR_PREFIX = QStringLiteral("org.kde.KWin.ScreenShot2.Error.");

// A part of box in the grab's own device pixels.
QRect device_part(const QRect &part, const QRect &box, qreal scale)
{
    const auto at = [scale](qint64 value) { return int(std::lround(value * scale)); };
    // Widened first, as the difference of two int coordinates can pass the int range.
    const qint64 left = qint64(part.left()) - box.left();
    const qint64 top = qint64(part.top()) - box.top();
    // The edges are rounded, not the size, so neighbouring parts meet without a gap or overlap: at
    // scale 1.5, columns 0 and 1 of the box become pixels 0 to 1 and pixel 2.
    return QRect(QPoint(at(left), at(top)),
                 QPoint(at(left + part.width()) - 1, at(top + part.height()) - 1));
}

} // namespace

GrabFailure kwin_call_failure(const QString &error_name, const QString &message)
{
    if (error_name == ERROR_PREFIX + QStringLiteral("NoAuthorized"))
        return {GrabFailure::Cause::KwinNotAuthorized};
    return {.cause = GrabFailure::Cause::KwinError,
            .detail = message.isEmpty() ? error_name : message};
}

GrabResult kwin_raw_grab(const QByteArray &pixels, const QVariantMap &reply, const QRect &box,
                         const QRect &area, const QList<QRect> &screens)
{
    // A missing key reads as an empty string or 0, which the checks below turn down.
    const QString type = reply.value(QStringLiteral("type")).toString();
    const qint64 width = reply.value(QStringLiteral("width")).toLongLong();
    const qint64 height = reply.value(QStringLiteral("height")).toLongLong();
    const qint64 stride = reply.value(QStringLiteral("stride")).toLongLong();
    const qint64 format_number = reply.value(QStringLiteral("format")).toLongLong();
    const auto unreadable = [&](const QString &what) {
        return GrabResult{QImage(),
                          {.cause = GrabFailure::Cause::KwinPictureUnreadable, .detail = what}};
    };
    if (type != QStringLiteral("raw"))
        return unreadable(QStringLiteral("type %1").arg(type));
    if (format_number <= QImage::Format_Invalid || format_number >= QImage::NImageFormats)
        return unreadable(QStringLiteral("format %1").arg(format_number));
    const auto format = QImage::Format(format_number);
    // Bits are rounded up to whole bytes: 3 pixels of 1 bit take (3 + 7) / 8 = 1 byte.
    const qint64 row_bytes = (width * QImage::toPixelFormat(format).bitsPerPixel() + 7) / 8;
    // The product comes last: by then stride and height are at most INT_MAX, so it fits 64 bits.
    if (width <= 0 || height <= 0 || width > INT_MAX || height > INT_MAX || stride < row_bytes ||
        stride > INT_MAX || stride * height > pixels.size())
        return unreadable(QStringLiteral("%1 × %2, %3 bytes a row, %4 bytes")
                              .arg(width)
                              .arg(height)
                              .arg(stride)
                              .arg(pixels.size()));

    // The reply's size is the area's device pixels; the box's follow at the same scale.
    const qreal scale = qreal(width) / area.width();
    // For an area of 100 × 50 at the box's corner, a picture of 150 × 75 gives scale 1.5 and
    // matches; 150 × 80 fails on its height.
    const QRect target = device_part(area, box, scale);
    if (target.size() != QSize(int(width), int(height)))
        return {QImage(),
                {.cause = GrabFailure::Cause::KwinPictureMisshapen,
                 .picture = QSize(int(width), int(height)),
                 .layout = area.size()}};
    const QImage raw(reinterpret_cast<const uchar *>(pixels.constData()), int(width), int(height),
                     qsizetype(stride), format);
    // An area across two screens fails this even where they cover all of it, and is composed
    // below.
    const bool on_one_screen =
        std::any_of(screens.begin(), screens.end(),
                    [&](const QRect &screen) { return overlap(area, screen) == area; });
    if (target == QRect(QPoint(0, 0), device_size(box, scale)) && on_one_screen) {
        // The usual case, the box on one screen: no second copy.
        return {raw.convertToFormat(QImage::Format_RGB32), {}, scale};
    }

    QImage image(device_size(box, scale), QImage::Format_RGB32);
    if (image.isNull())
        return {QImage(), {GrabFailure::Cause::NoMemory}};
    // A new QImage is uninitialised; what the clipped drawing leaves out stays black.
    image.fill(Qt::black);
    QPainter painter(&image);
    // Only what lies on a screen; KWin leaves the rest of its picture undefined.
    QRegion on_screens;
    for (const QRect &screen : screens) {
        const QRect part = overlap(area, screen);
        if (!part.isEmpty())
            on_screens += device_part(part, box, scale);
    }
    painter.setClipRegion(on_screens);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(target.topLeft(), raw.convertToFormat(QImage::Format_RGB32));
    painter.end();
    return {image, {}, scale};
}
