#pragma once

#include <QPoint>
#include <QWindow>

#include <functional>
#include <optional>

// Where the window system really holds the window's top-left corner (its client area, in
// global coordinates). Window managers and compositors may refuse or ignore a position the
// program asked for, while Qt goes on reporting the asked one; the capture must take
// what is really under the border. nullopt where no client can know its position (Wayland).
std::optional<QPoint> window_system_position(const QWindow *window);

// The same in two steps, so that the window system can answer while the program goes on: the
// answer, read once by calling it, is the place as it was when asked, whatever the program
// asks the window system after that (hiding the window). Read it while the window still exists.
using PositionAnswer = std::function<std::optional<QPoint>()>;
PositionAnswer ask_window_system_position(const QWindow *window);

// The window system's own answer for a native window on the given platform, or nullopt where
// the build has no query for it or the query failed; also in two steps. Each platform's file
// defines it.
PositionAnswer ask_native_window_position(const QString &platform_name, WId window);
