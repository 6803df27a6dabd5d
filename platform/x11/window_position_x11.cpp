#include "window_position.h"

#include <QProcessEnvironment>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

#include "platform_choice.h"
#include "sway_tree.h"
#include "toolkit_connection.h"
#include "x_server.h"

namespace {

// A question sent and not answered yet; its answer is thrown away unless read.
class PendingTranslation
{
public:
    PendingTranslation(xcb_connection_t *connection, xcb_translate_coordinates_cookie_t cookie)
        : _connection(connection), _cookie(cookie)
    {
    }
    ~PendingTranslation()
    {
        if (_connection)
            xcb_discard_reply(_connection, _cookie.sequence);
    }
    PendingTranslation(const PendingTranslation &) = delete;
    PendingTranslation &operator=(const PendingTranslation &) = delete;

    std::optional<QPoint> answer()
    {
        if (!_connection)
            return _answer;
        xcb_translate_coordinates_reply_t *reply =
            xcb_translate_coordinates_reply(_connection, _cookie, nullptr);
        _connection = nullptr;
        if (reply)
            _answer = QPoint(reply->dst_x, reply->dst_y);
        std::free(reply);
        return _answer;
    }

private:
    xcb_connection_t *_connection;
    xcb_translate_coordinates_cookie_t _cookie;
    std::optional<QPoint> _answer;
};

PositionAnswer answered(std::optional<QPoint> position)
{
    return [position] { return position; };
}

} // namespace

PositionAnswer ask_native_window_position(const QString &platform_name, WId window)
{
    if (platform_name != QLatin1String("xcb"))
        return answered(std::nullopt);
    xcb_connection_t *connection = toolkit_connection();
    if (!connection)
        return answered(std::nullopt);
    // sway places its floating windows itself and tells XWayland only once its clients have
    // redrawn: its own tree is the word on where a window is.
    if (toolkit_x_server() == XServer::XWayland) {
        const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (places_windows_through_sway(platform_name, XServer::XWayland, environment)) {
            if (const auto placed = sway_window_position(
                    environment.value(QStringLiteral("SWAYSOCK")), quint32(window)))
                return answered(placed);
        }
    }
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return answered(std::nullopt);
    // The window manager's reparenting and any refused position are the server's business:
    // the window's origin in root coordinates is where it really is. The server answers after
    // every request sent before, so every move Qt asked for is in the answer, and before every
    // request sent after.
    const auto pending = std::make_shared<PendingTranslation>(
        connection,
        xcb_translate_coordinates(connection, xcb_window_t(window), screen->root, 0, 0));
    return [pending] { return pending->answer(); };
}
