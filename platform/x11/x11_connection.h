#pragma once

#include <QList>
#include <QRect>
#include <QString>

#include "grab_failure.h"

struct xcb_connection_t;

// A connection of the program's own to the X server named by DISPLAY, for a capture that shows
// no window: it opens in about a millisecond, where Qt's whole platform set-up (its
// plugins, input methods, cursors and fonts) takes tens.
class X11Connection
{
public:
    X11Connection();
    ~X11Connection();
    X11Connection(const X11Connection &) = delete;
    X11Connection &operator=(const X11Connection &) = delete;

    // Null when the server can't be reached; failure() then says why.
    xcb_connection_t *connection() const { return _connection; }
    GrabFailure failure() const { return _failure; }

    // The monitors, listed as Qt lists its screens on X11: RandR's active monitors
    // where the server has RandR 1.5, else the whole root.
    QList<QRect> monitor_geometries() const;

private:
    xcb_connection_t *_connection = nullptr;
    GrabFailure _failure;
};
