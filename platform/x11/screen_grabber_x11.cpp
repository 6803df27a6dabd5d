/*
 * Puts X11RootGrabber behind the ScreenGrabber interface, turning its pixels into an image and
 * passing failure and scale along. The factory gives null off the xcb platform or without Qt's
 * connection.
 */
#include "screen_grabber_x11.h"

#include <utility>

#include "image_pixels.h"
#include "screen_grabber_backends.h"
#include "toolkit_connection.h"

X11ScreenGrabber::X11ScreenGrabber(xcb_connection_t *connection, Route route, ScreenList screens)
    : _grabber(connection, route, std::move(screens))
{
}

GrabResult X11ScreenGrabber::grab(const QRect &box)
{
    const PixelGrab grabbed = _grabber.grab(box);
    return {image_of(grabbed.pixels), grabbed.failure, grabbed.scale};
}

std::unique_ptr<ScreenGrabber> create_platform_grabber(const QString &platform_name, GrabberUse use)
{
    if (platform_name != QLatin1String("xcb"))
        return nullptr;
    xcb_connection_t *connection = toolkit_connection();
    if (!connection)
        return nullptr;
    // For few grabs, Once avoids setting up a segment for small pictures and copies large ones out
    // in bands; Repeated grabs whole pictures into shared segments.
    return std::make_unique<X11ScreenGrabber>(connection, use == GrabberUse::Few
                                                              ? X11ScreenGrabber::Route::Once
                                                              : X11ScreenGrabber::Route::Repeated);
}
