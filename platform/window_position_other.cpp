#include "platform/window_position.h"

// Builds without a window-system query of their own.
std::optional<QPoint> native_window_position(const QString &, WId)
{
    return std::nullopt;
}
