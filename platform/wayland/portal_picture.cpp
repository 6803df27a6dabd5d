#include "portal_picture.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

GrabResult cut_portal_picture(const QImage &picture, const QList<QRect> &screens, const QRect &box)
{
    QRect layout;
    for (const QRect &screen : screens)
        layout |= screen;
    if (picture.isNull() || layout.isEmpty())
        return {QImage(), QStringLiteral("ポータルの画像を読めませんでした")};
    if (picture.width() < layout.width() || picture.height() < layout.height())
        return {QImage(),
                QStringLiteral("ポータルの画像（%1 × %2）が画面全体（%3 × %4）より小さく、"
                               "枠の中を切り出せません")
                    .arg(picture.width())
                    .arg(picture.height())
                    .arg(layout.width())
                    .arg(layout.height())};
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
                QStringLiteral("ポータルの画像（%1 × %2）が画面全体（%3 × %4）と縦横比が合いません")
                    .arg(picture.width())
                    .arg(picture.height())
                    .arg(layout.width())
                    .arg(layout.height())};

    const auto to_device = [&](const QRect &rect) {
        const QPoint origin = rect.topLeft() - layout.topLeft();
        const QSize size = device_size(rect, scale);
        return QRect(int(std::lround(origin.x() * scale)), int(std::lround(origin.y() * scale)),
                     size.width(), size.height());
    };
    const QRect device_box = to_device(box);
    QImage image(device_box.size(), QImage::Format_RGB32);
    if (image.isNull())
        return {QImage(), QStringLiteral("画像のメモリを確保できません")};
    image.fill(Qt::black);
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
    return {image, QString(), scale};
}
