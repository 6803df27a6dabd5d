#include "keyboard_hold.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <optional>

#include "toolkit_connection.h"

namespace {

// The connection the hold was taken on: the server ends it with that connection anyway.
xcb_connection_t *held_on = nullptr;

// A grab asked for and not answered yet.
struct Asked
{
    xcb_connection_t *connection;
    xcb_grab_keyboard_cookie_t cookie;
};
std::optional<Asked> asked;
// The answer where nothing was asked of the server (no connection, or held already).
bool answer_without_asking = false;

} // namespace

void ask_for_keyboard_hold(const QWindow *)
{
    xcb_connection_t *connection = toolkit_connection();
    answer_without_asking = held_on != nullptr;
    if (!connection || held_on || asked)
        return;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return;
    // Grabbed on the root, which is always viewable while the program's own windows are not.
    // owner_events: keys for a window of this program (the frame, once it has the focus again)
    // reach it as usual; every other key is reported on the root, where Qt has no
    // window to give it to. The server carries out requests in order, so the hold is in place
    // before the windows' unmapping that follows it.
    asked = Asked{connection, xcb_grab_keyboard(connection, 1, screen->root, XCB_CURRENT_TIME,
                                                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)};
}

bool keyboard_hold_answer()
{
    if (!asked)
        return answer_without_asking;
    xcb_grab_keyboard_reply_t *reply =
        xcb_grab_keyboard_reply(asked->connection, asked->cookie, nullptr);
    const bool held = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(reply);
    if (held)
        held_on = asked->connection;
    asked.reset();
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
