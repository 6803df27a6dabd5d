#pragma once

#include <QProcessEnvironment>
#include <QString>

// The platform plugin the program asks for, or an empty text to leave the toolkit's choice.
// A Wayland client can neither place a window in global coordinates nor read the screen, so on
// a Wayland session that offers XWayland (DISPLAY set) the program runs as an X11 client,
// unless the user picked a platform himself with QT_QPA_PLATFORM.
QString preferred_qpa_platform(const QProcessEnvironment &environment);
