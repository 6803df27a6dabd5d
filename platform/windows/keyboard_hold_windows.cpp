#include "keyboard_hold.h"

#include <QGuiApplication>

#include "win32_layer.h"

namespace {

bool answer = false;

} // namespace

void ask_for_keyboard_hold(const QWindow *window)
{
    // The hook is in place at once: there is no answer to wait for. Only for the program's real
    // windows: a hidden offscreen frame leaves no focus behind.
    answer = QGuiApplication::platformName() == QLatin1String("windows") && window &&
             win32::hold_keyboard(std::uintptr_t(window->winId()));
}

bool keyboard_hold_answer()
{
    return answer;
}

void release_keyboard()
{
    win32::release_keyboard();
}
