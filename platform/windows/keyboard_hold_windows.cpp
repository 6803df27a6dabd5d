#include "keyboard_hold.h"

#include <QGuiApplication>

#include "win32_layer.h"

bool hold_keyboard()
{
    // Only for the program's real windows: a hidden offscreen frame leaves no focus behind.
    return QGuiApplication::platformName() == QLatin1String("windows") && win32::hold_keyboard();
}

void release_keyboard()
{
    win32::release_keyboard();
}
