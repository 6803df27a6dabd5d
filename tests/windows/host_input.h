#pragma once

#include <QPoint>
#include <QString>

// Input through the X server's XTEST extension, by xdotool on the Unix side. A window manager
// moves the frame when wine hands a caption drag over to it, and it follows only the server's
// own buttons: a button pressed with SendInput stays inside wine, and the move never starts
// (nor ends). Coordinates are those of wine's desktop (negative left of the primary monitor).

// Presses the left button at from, moves to to in steps and releases it there. A text saying
// what went wrong, or an empty one once xdotool has finished.
QString drag_through_server(QPoint from, QPoint to);
