#pragma once

#include <string>

// The taskbar identity of a shell shortcut (.lnk), so that a program started from it shares
// one taskbar button with the windows of the process that sets the same identity itself.
// Standard C++ only, like the rest of the Win32 layer; Windows builds only.
namespace win32 {

// Writes app_id as the shortcut's application user model ID into the existing file shortcut
// and saves it; false with the reason when the shell can't open, change or save it.
bool set_shortcut_app_id(const wchar_t *shortcut, const wchar_t *app_id, std::string *error);

} // namespace win32
