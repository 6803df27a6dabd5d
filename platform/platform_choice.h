#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <Qt>

// The platform plugin the program asks for, or an empty text to leave the toolkit's choice.
// A Wayland client can neither place a window in global coordinates nor read the screen, so on
// a Wayland session that offers XWayland (DISPLAY set) the program runs as an X11 client,
// unless the user picked a platform himself with QT_QPA_PLATFORM.
QString preferred_qpa_platform(const QProcessEnvironment &environment);

// Where the screen's pixels come from.
enum class GrabberKind {
    X11,     // GetImage of the X root window
    Wayland, // the compositor's screen copy where offered, else the desktop portal
    Windows, // the Win32 screen copy
    None,    // nothing can read the screen here
};

// The one place that decides the grabber, from the toolkit's platform name and the
// environment. Under XWayland the root window holds no picture (every GetImage of it fails), so
// an X11 client on a Wayland session asks the compositor like a native client.
GrabberKind preferred_grabber(const QString &platform_name, const QProcessEnvironment &environment);

// Whether a capture that shows no window can leave the toolkit's GUI out: on an X11 desktop
// that the toolkit would reach through its xcb platform anyway. A Wayland session and a
// platform the user picked (QT_QPA_PLATFORM) take the toolkit's way.
bool grabs_without_toolkit_gui(const QProcessEnvironment &environment);

// The frame's window type. Tiling compositors (sway) tile an ordinary X11 window whenever it is
// mapped, also after each capture's hide and show, and the frame would take the tile's size as
// the user's; a dialog stays floating at its own size. So an X11 client of a Wayland compositor
// makes its frame a dialog; everywhere else it is an ordinary window.
Qt::WindowType frame_window_type(const QString &platform_name,
                                 const QProcessEnvironment &environment);
