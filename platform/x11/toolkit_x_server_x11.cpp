#include "x_server.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

#include "toolkit_connection.h"
#include "x_server_x11.h"

// Apart from x_server_x11.cpp, whose question the command line asks on Qt Core alone: this one
// reaches Qt's GUI.
XServer toolkit_x_server()
{
    xcb_connection_t *connection = toolkit_connection();
    if (!connection)
        return XServer::Other;
    // Asked once a connection: Qt knows the outputs' names already, so only the extension is
    // a question to the server (the outputs' own would cost milliseconds at start).
    static xcb_connection_t *asked = nullptr;
    static XServer answer = XServer::Other;
    if (asked != connection) {
        asked = connection;
        const QList<QScreen *> screens = QGuiApplication::screens();
        const bool named = std::any_of(screens.begin(), screens.end(), [](const QScreen *screen) {
            return is_xwayland_output_name(screen->name().toLatin1());
        });
        answer = named || lists_xwayland_extension(asked) ? XServer::XWayland : XServer::Other;
    }
    return answer;
}
