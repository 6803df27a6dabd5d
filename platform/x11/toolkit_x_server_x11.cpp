#include "x_server.h"

#include <QGuiApplication>

#include "x_server_x11.h"

// Apart from x_server_x11.cpp, whose question the command line asks on Qt Core alone: this one
// reaches Qt's GUI.
XServer toolkit_x_server()
{
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return XServer::Other;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return XServer::Other;
    return x_server_of(x11->connection());
}
