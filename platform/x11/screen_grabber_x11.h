#pragma once

#include "screen_grabber.h"
#include "x11_root_grabber.h"

struct xcb_connection_t;

// The X11 grab for Qt's side: X11RootGrabber's pixels as an image over the same
// memory, and Qt's screens for the black beyond them unless other screens are named.
class X11ScreenGrabber : public ScreenGrabber
{
public:
    using Transfer = X11RootGrabber::Transfer;
    using Route = X11RootGrabber::Route;
    using ScreenList = X11RootGrabber::ScreenList;

    explicit X11ScreenGrabber(xcb_connection_t *connection, Route route = Route::Repeated,
                              ScreenList screens = screen_geometries);

    GrabResult grab(const QRect &box) override;
    bool repeats_cheaply() const override { return _grabber.repeats_cheaply(); }

    // How the last successful grab came.
    Transfer last_transfer() const { return _grabber.last_transfer(); }

private:
    X11RootGrabber _grabber;
};
