#pragma once

#include <QString>

// Keys typed into the GNOME shell itself (its dialogs, which no X11 input tool reaches),
// through the compositor's remote desktop interface on the session bus. The session lasts as
// long as this process's bus connection.
class ShellKeyboard
{
public:
    // Opens and starts the remote desktop session; false where the shell refused.
    bool start();
    // Presses and releases the key with this X keysym (0xff0d Return, 0xff09 Tab,
    // 0xff1b Escape).
    bool press(uint keysym);

private:
    QString _session;
};
