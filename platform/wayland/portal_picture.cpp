#include "portal_picture.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include <unistd.h>

GrabResult cut_portal_picture(const QImage &picture, const QList<QRect> &screens, const QRect &box)
{
    QRect layout;
    for (const QRect &screen : screens)
        layout |= screen;
    if (picture.isNull() || layout.isEmpty())
        return {QImage(), {GrabFailure::Cause::PortalPictureUnreadable}};
    if (picture.width() < layout.width() || picture.height() < layout.height())
        return {QImage(),
                {.cause = GrabFailure::Cause::PortalPictureTooSmall,
                 .picture = picture.size(),
                 .layout = layout.size()}};
    // At a fractional output scale, XWayland's screen is the output's logical size rounded
    // down (its width to a multiple of 8), so the picture reaches a few device pixels beyond it
    // on one side: the smaller ratio is the scale. A greater excess is another picture.
    const qreal scale_x = qreal(picture.width()) / layout.width();
    const qreal scale_y = qreal(picture.height()) / layout.height();
    const qreal scale = std::min(scale_x, scale_y);
    const qreal excess =
        std::max((scale_x - scale) * layout.width(), (scale_y - scale) * layout.height());
    if (excess > 8 * scale + 1)
        return {QImage(),
                {.cause = GrabFailure::Cause::PortalPictureMisshapen,
                 .picture = picture.size(),
                 .layout = layout.size()}};

    const auto to_device = [&](const QRect &rect) {
        const QPoint origin = rect.topLeft() - layout.topLeft();
        const QSize size = device_size(rect, scale);
        return QRect(int(std::lround(origin.x() * scale)), int(std::lround(origin.y() * scale)),
                     size.width(), size.height());
    };
    // A box wholly beyond the screens' bounds is all black; one that reaches into them lies
    // near them, so the mapping to the picture's pixels stays far from the int limits.
    const bool meets_screens = !overlap(box, layout).isEmpty();
    const QRect device_box =
        meets_screens ? to_device(box) : QRect(QPoint(), device_size(box, scale));
    QImage image(device_box.size(), QImage::Format_RGB32);
    if (image.isNull())
        return {QImage(), {GrabFailure::Cause::NoMemory}};
    image.fill(Qt::black);
    if (!meets_screens)
        return {image, {}, scale};
    // Only what lies on a screen is copied: gaps between outputs may be transparent in the
    // picture, and beyond every screen is black as on every other platform.
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect &screen : screens) {
        const QRect part = to_device(screen).intersected(device_box).intersected(picture.rect());
        if (!part.isEmpty())
            painter.drawImage(part.topLeft() - device_box.topLeft(), picture, part);
    }
    painter.end();
    return {image, {}, scale};
}

bool is_disposable_portal_file(const QString &path, const QDateTime &request_start)
{
    const QFileInfo info(path);
    if (!info.isAbsolute() || info.isSymLink() || !info.isFile())
        return false;
    if (info.ownerId() != ::getuid())
        return false;
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    const QStringList temporary{QFileInfo(QDir::tempPath()).canonicalFilePath(),
                                QFileInfo(QStringLiteral("/tmp")).canonicalFilePath()};
    if (folder.isEmpty() || !temporary.contains(folder))
        return false;
    // File times come from the kernel's coarse clock, which lags the precise one by up to a
    // tick: a file written right after the request may look a few milliseconds older.
    return info.lastModified() >= request_start.addMSecs(-50);
}
