#include "screen_grabber.h"

#include <QGuiApplication>
#include <QPainter>
#include <QRegion>
#include <QScreen>

#include <cmath>

#include "platform_choice.h"
#include "screen_grabber_backends.h"
#include "x_server.h"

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

QSize device_size(const QRect &box, qreal scale)
{
    return QSize(int(std::lround(box.width() * scale)), int(std::lround(box.height() * scale)));
}

std::unique_ptr<ScreenGrabber> create_screen_grabber()
{
    const QString platform = QGuiApplication::platformName();
    std::unique_ptr<ScreenGrabber> grabber;
    switch (preferred_grabber(platform, toolkit_x_server())) {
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
