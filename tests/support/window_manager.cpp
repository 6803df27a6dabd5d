#include "window_manager.h"

#include <QDeadlineTimer>
#include <QThread>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

// Whether a window manager manages a new window: it gives every window it takes the ICCCM's
// WM_STATE. Its check window on the root shows early in its start, before it takes windows.
bool manages_new_windows(const QDeadlineTimer &deadline)
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const char name[] = "WM_STATE";
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t wm_state = atom ? atom->atom : XCB_NONE;
    std::free(atom);
    const xcb_window_t probe = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, probe, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_map_window(connection, probe);
    bool managed = false;
    while (!managed && !deadline.hasExpired()) {
        xcb_get_property_reply_t *state = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, probe, wm_state, wm_state, 0, 2), nullptr);
        managed = state && state->value_len > 0;
        std::free(state);
        if (!managed)
            QThread::msleep(20);
    }
    xcb_destroy_window(connection, probe);
    xcb_disconnect(connection);
    return managed;
}

} // namespace

WindowManager::~WindowManager()
{
    stop();
}

bool WindowManager::start()
{
    // It complains of a missing menu file on every start: nothing a test needs to see.
    _process.setStandardOutputFile(QProcess::nullDevice());
    _process.setStandardErrorFile(QProcess::nullDevice());
    _process.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    return _process.waitForStarted() && manages_new_windows(QDeadlineTimer(10000)) &&
           _process.state() == QProcess::Running;
}

void WindowManager::stop()
{
    if (_process.state() == QProcess::NotRunning)
        return;
    // Asked to end, it gives the windows back to the root and takes its names along.
    _process.terminate();
    if (!_process.waitForFinished(5000)) {
        _process.kill();
        _process.waitForFinished();
    }
}
