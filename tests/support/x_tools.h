#pragma once

#include <QPoint>
#include <QRect>
#include <QStringList>

class QProcess;
class QWidget;

// Input and window queries through xdotool, for tests on real X windows.

// Runs xdotool with arguments; whether it succeeded.
bool xdotool(const QStringList &arguments);

// Moves the pointer to a global position.
bool pointer_to(QPoint global);

// The window's place and size as the X server has them; a null rectangle if xdotool fails.
QRect x_geometry(const QWidget *window);

// Whether a window manager has marked the root as managed (xprop).
bool window_manager_running();

// Starts openbox in process and waits until it manages the screen; false if it doesn't.
bool start_openbox(QProcess *process);
