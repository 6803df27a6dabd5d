/*
 * Picks the back end that reads the screen, and does for QImage and QScreen what the pixel buffer
 * code does without Qt's GUI. Where no back end comes back, a grabber that always fails takes its
 * place, so callers of create_screen_grabber need no null check.
 */
#include "screen_grabber.h"

#include <QGuiApplication>
#include <QProcessEnvironment>
#include <QScreen>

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
    if (image->isNull())
        return;
    // The blackening writes 32-bit words of 0xff000000, so other formats are converted first.
    if (image->format() != QImage::Format_RGB32)
        *image = image->convertToFormat(QImage::Format_RGB32);
    // Over the image's own memory: the black goes straight into it.
    const PixelBuffer pixels(image->bits(), image->size(), image->bytesPerLine(), nullptr);
    blacken_outside_screens(pixels, box, screens);
}

std::unique_ptr<ScreenGrabber> create_screen_grabber(GrabberUse use)
{
    const QString platform = QGuiApplication::platformName();
    std::unique_ptr<ScreenGrabber> grabber;
    switch (preferred_grabber(platform, toolkit_x_server())) {
    case GrabberKind::Wayland:
        // Built from the inside out: KWin is asked first, then the screen copy, then the portal. A
        // stage the build lacks hands its fallback through, so with all three lacking this is
        // null.
        grabber = create_kwin_grabber(create_screencopy_grabber(create_portal_grabber()));
        break;
    case GrabberKind::X11:
    case GrabberKind::Windows:
        grabber = create_platform_grabber(platform, use);
        break;
    case GrabberKind::None:
        break;
    }
    if (grabber)
        return grabber;
    return std::make_unique<UnsupportedScreenGrabber>(platform);
}
