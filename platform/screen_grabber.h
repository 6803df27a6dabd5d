#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

#include <memory>

#include "grab_failure.h"
#include "pixel_grabber.h"

// A grab of the desktop, or the reason there is none. A null image is always a failure.
// Where the desktop's device pixels are finer than the global coordinates (a scaled Wayland
// output), the image holds the device pixels under the box: box.size() times scale.
struct GrabResult
{
    QImage image;
    GrabFailure failure = {};
    qreal scale = 1.0;
};

// Copies a box of the whole virtual desktop (every monitor, no layered windows) in the
// toolkit's global coordinates, which the program keeps equal to device pixels. The image is
// exactly box.size(), opaque; whatever lies beyond every screen is black.
class ScreenGrabber
{
public:
    virtual ~ScreenGrabber() = default;
    virtual GrabResult grab(const QRect &box) = 0;
    // Whether a grab right after another costs a few milliseconds even for a large box, so
    // that a capture may grab again and again until the screen is still.
    virtual bool repeats_cheaply() const { return false; }
};

// How a grabber is used: grab after grab (the frame's captures), or for a grab or a few with
// nothing worth keeping between them (the desktop behind a frame without a compositor, a
// command line's one grab). The X server fills a new segment of the picture's size slowly, page
// by page; a grabber kept for repeated grabs keeps one, the other goes in bands through a small
// one.
enum class GrabberUse { Repeated, Few };

// The back end for the platform the application runs on; one that always fails, saying so
// (GrabFailure::Cause::NoGrabber), where the screen can't be grabbed.
std::unique_ptr<ScreenGrabber> create_screen_grabber(GrabberUse use = GrabberUse::Repeated);

// Every screen's geometry in Qt's global coordinates, in Qt's order.
QList<QRect> screen_geometries();

// Paints black what of image (covering box) lies outside every screen geometry.
void blacken_outside_screens(QImage *image, const QRect &box, const QList<QRect> &screens);
