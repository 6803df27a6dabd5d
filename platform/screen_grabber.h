#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

#include <memory>

#include "grab_failure.h"

// A grab of the desktop, or the reason there is none. A null image is always a failure.
// Where the desktop's device pixels are finer than the global coordinates (a scaled Wayland
// output), the image holds the device pixels under the box: box.size() times scale.
struct GrabResult
{
    QImage image;
    GrabFailure failure = {};
    qreal scale = 1.0;
};

// The image size a grab of box at scale must have.
QSize device_size(const QRect &box, qreal scale);

// Copies a box of the whole virtual desktop (every monitor, no layered windows) in the
// toolkit's global coordinates, which the program keeps equal to device pixels. The image is
// exactly box.size(), opaque; whatever lies beyond every screen is black.
class ScreenGrabber
{
public:
    virtual ~ScreenGrabber() = default;
    virtual GrabResult grab(const QRect &box) = 0;
};

// The back end for the platform the application runs on; one that always fails, saying so
// (GrabFailure::Cause::NoGrabber), where the screen can't be grabbed.
std::unique_ptr<ScreenGrabber> create_screen_grabber();

// A grabber that needs no GUI application object of the toolkit, for a capture that shows no
// window: on X11, a connection of its own and RandR's monitors. Null with no failure where
// the build's platform has no such route (the caller then goes the toolkit's way); null with
// the failure where the display can't be reached.
std::unique_ptr<ScreenGrabber> create_windowless_grabber(GrabFailure *failure);

// Every screen's geometry in the toolkit's global coordinates, in the toolkit's order.
QList<QRect> screen_geometries();

// The part of box inside area, empty where they don't meet. Exact for every edge within int:
// QRect::intersected takes a rectangle whose left or top is the smallest int for a mirrored one.
QRect overlap(const QRect &box, const QRect &area);

// Paints black what of image (covering box) lies outside every screen geometry.
void blacken_outside_screens(QImage *image, const QRect &box, const QList<QRect> &screens);
