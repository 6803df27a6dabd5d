#include "window_position.h"

#include "win32_layer.h"

std::optional<QPoint> native_window_position(const QString &platform_name, WId window)
{
    int x = 0;
    int y = 0;
    if (platform_name != QLatin1String("windows") ||
        !win32::window_client_origin(std::uintptr_t(window), &x, &y))
        return std::nullopt;
    return QPoint(x, y);
}
