/*
 * Fetches the X connection from Qt anew on each call, caching nothing.
 */
#include "toolkit_connection.h"

#include <QGuiApplication>

xcb_connection_t *toolkit_connection()
{
    // qGuiApp is dereferenced below, so a null one must leave here.
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}
