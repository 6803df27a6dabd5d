#pragma once

#include "pixel_grabber.h"

#include <functional>
#include <memory>

#include "x11_shared_segments.h"

struct xcb_connection_t;

// Grabs from the X root window, which spans every monitor in the same global coordinates the
// toolkit uses. Where the server offers shared memory (every local server), the pixels come
// through segments both sides map (see Route); otherwise (a remote display, the extension
// missing or refused) through the socket in one GetImage reply, which the pixels wrap. Either
// way there is no copy of the whole picture unless the box reaches beyond the root. Needs no
// more of Qt than its core.
class X11RootGrabber : public PixelGrabber
{
public:
    // How the last successful grab came: a segment as large as the picture, bands through a
    // small one, or the socket.
    enum class Transfer { SharedMemory, Bands, Socket };

    // Repeated: for a program that grabs again and again (the frame). The pixels land in a
    // segment that becomes the picture's own buffer and is kept for the next grab once the
    // picture is gone, which spares that grab most of its cost.
    // Once: for a process that grabs a single time (the command line). A new segment as large
    // as the picture would make the server fault in its pages one by one; instead small boxes
    // come through the socket and larger ones in bands through one small segment, copied into
    // memory of large pages, with the server grabbed so that the picture is one moment's.
    // Socket: every grab through the socket (for comparing).
    enum class Route { Repeated, Once, Socket };

    // Where the monitors are, for the black beyond them.
    using ScreenList = std::function<QList<QRect>()>;

    X11RootGrabber(xcb_connection_t *connection, Route route, ScreenList screens);

    ~X11RootGrabber() override;

    PixelGrab grab(const QRect &box) override;

    // Through shared memory a kept segment makes a repeated grab cheap; the socket's copy of a
    // remote display is not.
    bool repeats_cheaply() const { return _shared_memory; }

    // How the last successful grab came.
    Transfer last_transfer() const { return _last_transfer; }

private:
    struct Pixels;
    X11RootGrabber(xcb_connection_t *connection, Route route, ScreenList screens,
                   SharedMemorySupport support);

    bool _grab_shared(const QRect &part, Pixels *pixels);
    bool _grab_banded(const QRect &part, Pixels *pixels);
    bool _grab_socket(const QRect &part, Pixels *pixels, GrabFailure *failure);

    xcb_connection_t *_connection;
    Route _route;
    bool _shared_memory = false;
    Transfer _last_transfer = Transfer::Socket;
    ScreenList _screens;
    std::shared_ptr<X11SharedSegments> _segments;
};
