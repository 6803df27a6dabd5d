#include "window_position.h"

#include <QGuiApplication>
#include <QPointer>

#include "platform_choice.h"

std::optional<QPoint> window_system_position(const QWindow *window)
{
    return ask_window_system_position(window)();
}

PositionAnswer ask_window_system_position(const QWindow *window)
{
    const QString platform = QGuiApplication::platformName();
    // A Wayland client never learns where the compositor put it.
    if (!knows_window_position(platform))
        return [] { return std::optional<QPoint>(); };
    // Platforms without a window system of their own (offscreen) hold what was asked, read only
    // where the window system has no answer: Qt asks the X server for a window's frame after
    // every map, three round trips.
    return [native = ask_native_window_position(platform, window->winId()),
            asked = QPointer<const QWindow>(window)]() -> std::optional<QPoint> {
        if (const std::optional<QPoint> position = native())
            return position;
        if (!asked)
            return std::nullopt;
        return asked->framePosition();
    };
}
