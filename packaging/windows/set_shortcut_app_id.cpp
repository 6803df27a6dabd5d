#include <cstdio>
#include <string>

#include "app_constants.h"
#include "shortcut_app_id.h"

// The installer's helper: gives the Start-menu shortcut it has just made the program's own
// taskbar identity, which the installer's scripting language cannot write.
//   set_shortcut_app_id SHORTCUT.lnk
int wmain(int argc, wchar_t *argv[])
{
    if (argc != 2) {
        std::fputs("usage: set_shortcut_app_id SHORTCUT.lnk\n", stderr);
        return 2;
    }
    std::string error;
    if (!win32::set_shortcut_app_id(argv[1], APP_USER_MODEL_ID, &error)) {
        std::fprintf(stderr, "set_shortcut_app_id: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
