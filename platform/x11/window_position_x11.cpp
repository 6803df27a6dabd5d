#include "window_position.h"

#include <QProcessEnvironment>

#include <xcb/xcb.h>

#include <cstdlib>

#include "platform_choice.h"
#include "sway_tree.h"
#include "toolkit_connection.h"
#include "x_server.h"

std::optional<QPoint> native_window_position(const QString &platform_name, WId window)
{
    if (platform_name != QLatin1String("xcb"))
        return std::nullopt;
    xcb_connection_t *connection = toolkit_connection();
    if (!connection)
        return std::nullopt;
    // sway places its floating windows itself and tells XWayland only once its clients have
    // redrawn: its own tree is the word on where a window is.
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (places_windows_through_sway(platform_name, toolkit_x_server(), environment)) {
        if (const auto placed = sway_window_position(environment.value(QStringLiteral("SWAYSOCK")),
                                                     quint32(window)))
            return placed;
    }
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return std::nullopt;
    // The window manager's reparenting and any refused position are the server's business:
    // the window's origin in root coordinates is where it really is. The server answers after
    // every request sent before, so every move Qt asked for is in the answer.
    xcb_translate_coordinates_reply_t *reply = xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, xcb_window_t(window), screen->root, 0, 0),
        nullptr);
    if (!reply)
        return std::nullopt;
    const QPoint position(reply->dst_x, reply->dst_y);
    std::free(reply);
    return position;
}
