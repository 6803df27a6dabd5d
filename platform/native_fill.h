#pragma once

#include <QColor>
#include <QRegion>

class QWindow;

// Filling a window's rectangles straight through the window system keeps no copy of its pixels
// in the program. Qt keeps one for every window it paints, and for a window with an alpha
// channel it clears and sends all of it at each paint: at the largest frame that is a gigabyte
// of which a screen shows a corner. Each platform's file defines these; the build picks the
// file.

// Whether the program's windows can be filled so: on Qt's own X11 connection.
bool can_fill_natively();

// Fills region (in the window's device pixels) with colour, straight alpha as QColor holds
// it; the window's visual takes it premultiplied. Sent at once, no reply awaited.
void fill_natively(const QWindow *window, const QRegion &region, const QColor &colour);
