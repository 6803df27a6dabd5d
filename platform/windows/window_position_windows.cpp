#include "window_position.h"

#include "win32_layer.h"

PositionAnswer ask_native_window_position(const QString &platform_name, WId window)
{
    // Windows answers at once: the answer is read now.
    int x = 0;
    int y = 0;
    if (platform_name != QLatin1String("windows") ||
        !win32::window_client_origin(std::uintptr_t(window), &x, &y))
        return [] { return std::optional<QPoint>(); };
    return [position = QPoint(x, y)] { return std::optional<QPoint>(position); };
}
