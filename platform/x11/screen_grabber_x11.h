#pragma once

#include "screen_grabber.h"

#include <functional>
#include <memory>

struct xcb_connection_t;
class X11SharedSegments;

// Grabs from the X root window, which spans every monitor in the same global coordinates the
// toolkit uses. Where the server offers shared memory (every local server), the pixels land in
// a segment that becomes the image's own buffer (and is kept for the next grab once the image
// is gone); otherwise (a remote display, the extension
// missing or refused) they come through the socket in one GetImage reply, which the image
// wraps in the same way. Either way there is no copy unless the box reaches beyond the root.
class X11ScreenGrabber : public ScreenGrabber
{
public:
    enum class Transfer { SharedMemory, Socket };

    // Where the monitors are, for the black beyond them.
    using ScreenList = std::function<QList<QRect>()>;

    // prefer_shared_memory false keeps every grab on the socket (for comparing the two).
    explicit X11ScreenGrabber(xcb_connection_t *connection, bool prefer_shared_memory = true,
                              ScreenList screens = screen_geometries);

    ~X11ScreenGrabber() override;

    GrabResult grab(const QRect &box) override;
    // Through shared memory a kept segment makes a repeated grab cheap; the socket's copy of a
    // remote display is not.
    bool repeats_cheaply() const override { return _shared_memory; }

    // How the last successful grab came.
    Transfer last_transfer() const { return _last_transfer; }

private:
    struct Pixels;
    bool _grab_shared(const QRect &part, Pixels *pixels);
    bool _grab_socket(const QRect &part, Pixels *pixels, GrabFailure *failure);

    xcb_connection_t *_connection;
    bool _shared_memory = false;
    Transfer _last_transfer = Transfer::Socket;
    ScreenList _screens;
    std::shared_ptr<X11SharedSegments> _segments;
};
