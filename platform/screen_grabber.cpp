#include "screen_grabber.h"

#include <QGuiApplication>
#include <QPainter>
#include <QRegion>
#include <QScreen>

#include "platform/screen_grabber_backends.h"

QList<QRect> screen_geometries()
{
    QList<QRect> geometries;
    for (const QScreen *screen : QGuiApplication::screens())
        geometries.append(screen->geometry());
    return geometries;
}

void blacken_outside_screens(QImage *image, const QRect &box, const QList<QRect> &screens)
{
    QRegion outside(box);
    for (const QRect &screen : screens)
        outside -= screen;
    if (outside.isEmpty())
        return;
    QPainter painter(image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect &part : outside)
        painter.fillRect(part.translated(-box.topLeft()), Qt::black);
}

std::unique_ptr<ScreenGrabber> create_screen_grabber()
{
    const QString platform = QGuiApplication::platformName();
    if (auto grabber = create_platform_grabber(platform))
        return grabber;
    return std::make_unique<UnsupportedScreenGrabber>(platform);
}
