#include "window_position.h"

#include <QGuiApplication>

#include "platform_choice.h"

std::optional<QPoint> window_system_position(const QWindow *window)
{
    const QString platform = QGuiApplication::platformName();
    // A Wayland client never learns where the compositor put it.
    if (!knows_window_position(platform))
        return std::nullopt;
    if (const auto position = native_window_position(platform, window->winId()))
        return position;
    // Platforms without a window system of their own (offscreen) hold what was asked.
    return window->framePosition();
}
