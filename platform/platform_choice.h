#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <Qt>

// The platform plugin the program asks for, or an empty text to leave Qt's choice.
// A Wayland client can neither place a window in global coordinates nor read the screen, so on
// a Wayland session that offers XWayland (DISPLAY set) the program runs as an X11 client,
// unless the user picked a platform himself with QT_QPA_PLATFORM.
QString preferred_qpa_platform(const QProcessEnvironment &environment);

// What the X server reached says it is. The environment can't tell: a nested or forwarded X
// server may be reached from a Wayland session, and XWayland from a shell that lacks the
// session's variables.
enum class XServer {
    XWayland, // a Wayland compositor's X server: its root window holds no picture
    Other,    // an X server of its own (Xorg, Xvfb, a nested one), or none at all
};

// Where the screen's pixels come from.
enum class GrabberKind {
    X11,     // GetImage of the X root window
    Wayland, // the compositor's screen copy where offered, else the desktop portal
    Windows, // the Win32 screen copy
    None,    // nothing can read the screen here
};

// The one place that decides the grabber, from Qt's platform name and, on xcb, the X
// server it reached. Under XWayland the root window holds no picture (every GetImage of it
// fails), so an X11 client of XWayland asks the compositor like a native client.
GrabberKind preferred_grabber(const QString &platform_name, XServer server);

// Whether a capture that shows no window can leave Qt's GUI out: where Qt
// would be an X11 client anyway and an X server is named. Whether that server is XWayland is
// the windowless grabber's question; a platform the user picked (QT_QPA_PLATFORM) and a
// Wayland session without X take Qt's way.
bool grabs_without_toolkit_gui(const QProcessEnvironment &environment);

// The frame's window type. Tiling compositors (sway) tile an ordinary X11 window whenever it is
// mapped, also after each capture's hide and show; a dialog stays floating at its own size. So
// an X11 client of XWayland makes its frame a dialog; everywhere else it is an ordinary window.
Qt::WindowType frame_window_type(const QString &platform_name, XServer server);

// Whether the windows are placed through sway's IPC: sway centres a floating X11 window at
// every map and at every request of a new place or size, so Qt's moves alone never
// show. Only an X11 client of sway's XWayland (SWAYSOCK names its socket).
bool places_windows_through_sway(const QString &platform_name, XServer server,
                                 const QProcessEnvironment &environment);

// Whether the window system runs the user's own moves and resizes of the frame (Windows' move
// and size loop, entered through the frame's hit test), so that a size it gives is the user's.
// Elsewhere the frame's own mouse and key paths do them, and a size the window system gives
// (a tile, a compositor's placement) is imposed, not chosen.
bool window_system_runs_user_resizes(const QString &platform_name);

// Whether a client can learn where its window is. A Wayland client can't: the place the
// toolkit reports is its own guess.
bool knows_window_position(const QString &platform_name);
