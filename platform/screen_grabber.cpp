#include "screen_grabber.h"

#include <QGuiApplication>
#include <QPainter>
#include <QProcessEnvironment>
#include <QRegion>
#include <QScreen>

#include <algorithm>
#include <cmath>

#include "platform_choice.h"
#include "screen_grabber_backends.h"

QList<QRect> screen_geometries()
{
    QList<QRect> geometries;
    for (const QScreen *screen : QGuiApplication::screens())
        geometries.append(screen->geometry());
    return geometries;
}

QRect overlap(const QRect &box, const QRect &area)
{
    if (box.isEmpty() || area.isEmpty())
        return QRect();
    // Right and bottom exclusive, in 64 bits: a box may end at the largest int.
    const qint64 left = std::max(box.left(), area.left());
    const qint64 top = std::max(box.top(), area.top());
    const qint64 right =
        std::min(qint64(box.left()) + box.width(), qint64(area.left()) + area.width());
    const qint64 bottom =
        std::min(qint64(box.top()) + box.height(), qint64(area.top()) + area.height());
    if (right <= left || bottom <= top)
        return QRect();
    return QRect(int(left), int(top), int(right - left), int(bottom - top));
}

void blacken_outside_screens(QImage *image, const QRect &box, const QList<QRect> &screens)
{
    // In the image's own coordinates, which stay small wherever the box lies.
    QRegion outside(QRect(QPoint(0, 0), box.size()));
    for (const QRect &screen : screens) {
        const QRect part = overlap(box, screen);
        if (!part.isEmpty())
            outside -= QRect(part.x() - box.x(), part.y() - box.y(), part.width(), part.height());
    }
    if (outside.isEmpty())
        return;
    QPainter painter(image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect &part : outside)
        painter.fillRect(part, Qt::black);
}

QSize device_size(const QRect &box, qreal scale)
{
    return QSize(int(std::lround(box.width() * scale)), int(std::lround(box.height() * scale)));
}

std::unique_ptr<ScreenGrabber> create_screen_grabber()
{
    const QString platform = QGuiApplication::platformName();
    std::unique_ptr<ScreenGrabber> grabber;
    switch (preferred_grabber(platform, QProcessEnvironment::systemEnvironment())) {
    case GrabberKind::Wayland:
        grabber = create_screencopy_grabber(create_portal_grabber());
        break;
    case GrabberKind::X11:
    case GrabberKind::Windows:
        grabber = create_platform_grabber(platform);
        break;
    case GrabberKind::None:
        break;
    }
    if (grabber)
        return grabber;
    return std::make_unique<UnsupportedScreenGrabber>(platform);
}
