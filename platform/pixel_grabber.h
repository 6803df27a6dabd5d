#pragma once

#include <QList>
#include <QRect>

#include <memory>

#include "grab_failure.h"
#include "pixel_buffer.h"

// A grab of the desktop into a pixel buffer, or the reason there is none; as GrabResult, but
// without Qt's GUI. A null buffer is always a failure.
struct PixelGrab
{
    PixelBuffer pixels;
    GrabFailure failure = {};
    qreal scale = 1.0;
};

// Copies a box of the whole virtual desktop, as ScreenGrabber does, into a pixel buffer: the
// grab of a capture that shows no window, on Qt Core alone.
class PixelGrabber
{
public:
    virtual ~PixelGrabber() = default;
    virtual PixelGrab grab(const QRect &box) = 0;
};

// A grabber that needs no GUI application object of Qt, for a capture that shows no window: on
// X11, a connection of its own and RandR's monitors. Null with no failure where the build's
// platform has no such route or the server is XWayland (the caller then goes Qt's way); null
// with the failure where the display can't be reached.
std::unique_ptr<PixelGrabber> create_windowless_grabber(GrabFailure *failure);

// The image size a grab of box at scale must have.
QSize device_size(const QRect &box, qreal scale);

// The part of box inside area, empty where they don't meet. Exact for every edge within int:
// QRect::intersected takes a rectangle whose left or top is the smallest int for a mirrored one.
QRect overlap(const QRect &box, const QRect &area);

// Paints black what of pixels (covering box) lies outside every screen geometry.
void blacken_outside_screens(const PixelBuffer &pixels, const QRect &box,
                             const QList<QRect> &screens);
