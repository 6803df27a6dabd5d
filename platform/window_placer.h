#pragma once

#include <QPoint>
#include <QSize>

#include <memory>

class QWindow;

// Puts the program's windows where the program moves them, where the window system would put
// them elsewhere whatever Qt asks (sway centres a floating X11 window at every map and
// at every request of a new place or size).
class WindowPlacer
{
public:
    virtual ~WindowPlacer() = default;
    // Call after Qt moved, resized or showed window: its top-left corner (global
    // coordinates) goes to position, now and each time the window system maps it again.
    virtual void place(QWindow *window, QPoint position) = 0;
    // The smallest size the window system gives such a window: one that asks for less gets
    // this instead, and whatever sits beside it must be placed by the size it gets.
    virtual QSize minimum_size() const = 0;
};

// The placer this desktop needs, or null where Qt's own moves hold. Each platform's
// file defines it; the build picks the file.
std::unique_ptr<WindowPlacer> create_window_placer();
