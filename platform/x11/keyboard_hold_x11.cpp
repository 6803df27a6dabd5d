#include "keyboard_hold.h"

#include <xcb/xcb.h>

#include <cstdlib>

#include "toolkit_connection.h"

namespace {

// The connection the hold was taken on: the server ends it with that connection anyway.
xcb_connection_t *held_on = nullptr;

} // namespace

bool hold_keyboard(const QWindow *)
{
    xcb_connection_t *connection = toolkit_connection();
    if (!connection || held_on)
        return held_on != nullptr;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return false;
    // Grabbed on the root, which is always viewable while the program's own windows are not.
    // owner_events: keys for a window of this program (the frame, once it has the focus again)
    // reach it as usual; every other key is reported on the root, where Qt has no
    // window to give it to.
    xcb_grab_keyboard_reply_t *reply =
        xcb_grab_keyboard_reply(connection,
                                xcb_grab_keyboard(connection, 1, screen->root, XCB_CURRENT_TIME,
                                                  XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                nullptr);
    const bool held = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(reply);
    if (held)
        held_on = connection;
    return held;
}

void release_keyboard()
{
    if (!held_on)
        return;
    // Only while Qt's connection is the one held on: a closed one has let go already.
    if (toolkit_connection() == held_on) {
        xcb_ungrab_keyboard(held_on, XCB_CURRENT_TIME);
        xcb_flush(held_on);
    }
    held_on = nullptr;
}
