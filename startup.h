#pragma once

#include <QString>

// Process set-up that must precede Qt, and the program's resource lookup.

// The resource base directory joined with relative_path. The base is the installed data
// directory ("<prefix>/share/quendrix") when the program runs from an installed tree, and
// otherwise the directory holding the executable. Does not check that the file exists.
QString resource_path(const QString &relative_path);

// Makes the standard streams safe to write to, before anything opens a file: each of the
// descriptors 0, 1 and 2 that is closed gets /dev/null, so that no file or connection opened
// later takes its number (read-only: a write to an output that was closed still fails, as it
// would have), and a pipe whose reader is gone fails the write instead of ending the process.
// Nothing where the streams are no such numbers and no such signal exists (Windows).
void prepare_standard_streams();

// Gives the widgets Qt draws itself (the folder chooser, the entries' menu) Qt's own
// Japanese texts, whatever the user's language, so that they match the program's. They come
// from a translations folder in the resource base directory (the Windows folder has one) or
// else from Qt's; false, and Qt's English, where neither holds them.
bool install_toolkit_translations();

// Makes the process per-monitor DPI aware on Windows; nothing elsewhere.
void enable_per_monitor_dpi_awareness();

// Gives the process its fixed taskbar identity on Windows; nothing elsewhere.
void set_windows_app_user_model_id();

// Pins Qt to device pixels before the application object exists (see startup.cpp).
void disable_toolkit_scaling();

// On a Wayland session with XWayland, runs on the xcb platform unless the user chose one.
void choose_platform();
