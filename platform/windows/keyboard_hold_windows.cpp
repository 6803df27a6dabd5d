#include "keyboard_hold.h"

#include <QGuiApplication>

#include "win32_layer.h"

bool hold_keyboard(const QWindow *window)
{
    // Only for the program's real windows: a hidden offscreen frame leaves no focus behind.
    return QGuiApplication::platformName() == QLatin1String("windows") && window &&
           win32::hold_keyboard(std::uintptr_t(window->winId()));
}

void release_keyboard()
{
    win32::release_keyboard();
}
