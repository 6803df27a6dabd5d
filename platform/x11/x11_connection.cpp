/*
 * Opens a connection to the display named in the environment and reads the monitor layout through
 * it. The constructor leaves either a working connection or a failure with its cause, and the
 * destructor closes only a working one.
 */
#include "x11_connection.h"

#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

// xcb allocates replies with malloc, so they need free rather than delete.
struct FreeReply
{
    void operator()(void *reply) const { std::free(reply); }
};
template <typename Reply> using ReplyPointer = std::unique_ptr<Reply, FreeReply>;

bool has_randr_monitors(xcb_connection_t *connection)
{
    // This reply belongs to xcb's own cache and must not be freed, hence no ReplyPointer here.
    const xcb_query_extension_reply_t *extension =
        xcb_get_extension_data(connection, &xcb_randr_id);
    if (!extension || !extension->present)
        return false;
    const ReplyPointer<xcb_randr_query_version_reply_t> version(xcb_randr_query_version_reply(
        connection, xcb_randr_query_version(connection, 1, 5), nullptr));
    // GetMonitors came with RandR 1.5: 1.4 is turned down, 1.5 and 2.0 pass.
    return version && (version->major_version > 1 ||
                       (version->major_version == 1 && version->minor_version >= 5));
}

} // namespace

X11Connection::X11Connection()
{
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty()) {
        _failure = {GrabFailure::Cause::NoDisplayNamed};
        return;
    }
    xcb_connection_t *connection = xcb_connect(display.constData(), nullptr);
    // xcb_connect returns an object even when it fails, so the error is asked for separately, and
    // the failed connection still has to be disconnected.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        _failure = {GrabFailure::Cause::DisplayUnreachable, QString::fromLocal8Bit(display)};
        return;
    }
    _connection = connection;
    // Asked now, answered in the round trip of the first question that waits (whether this is
    // XWayland), not in one each.
    xcb_prefetch_extension_data(connection, &xcb_randr_id);
    xcb_prefetch_extension_data(connection, &xcb_shm_id);
}

X11Connection::~X11Connection()
{
    if (_connection)
        xcb_disconnect(_connection);
}

QList<QRect> X11Connection::monitor_geometries() const
{
    if (!_connection)
        return {};
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(_connection)).data;
    if (!screen)
        return {};
    QList<QRect> monitors;
    if (has_randr_monitors(_connection)) {
        // The 1 asks for active monitors only.
        const ReplyPointer<xcb_randr_get_monitors_reply_t> reply(xcb_randr_get_monitors_reply(
            _connection, xcb_randr_get_monitors(_connection, screen->root, 1), nullptr));
        if (reply) {
            for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem;
                 xcb_randr_monitor_info_next(&it))
                monitors.append(QRect(it.data->x, it.data->y, it.data->width, it.data->height));
        }
    }
    // Also reached when the RandR request fails or lists nothing, so with a working connection and
    // a screen the list is never empty.
    if (monitors.isEmpty())
        monitors.append(QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels));
    return monitors;
}
