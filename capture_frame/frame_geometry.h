#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include "edges.h"

// Pure geometry of the frame and its control bar. Everything is in Qt's global
// coordinates, which the program keeps equal to device pixels; QRect right() and bottom() are
// inclusive. The frame passes the real screens' geometries in, the tests pass tables.
namespace frame_geometry {

int clamp_capture_size(int value);

// Bounding rectangle of all screens' full geometries; 1920 x 1080 at the origin with none.
QRect virtual_geometry(const QList<QRect> &screens);

// Where the frame starts when nothing is stored: the desktop's top-left corner plus (40, 40).
QPoint first_run_position(const QRect &virtual_rect);

// The stored top-left corner if the 80 x 80 square there touches the virtual desktop, else
// first_run_position.
QPoint start_position(QPoint stored, const QRect &virtual_rect);

// Index of the screen sharing the largest area with frame; ties go to the earlier screen, so a
// frame off every screen gets the first one. -1 when there are no screens.
int capture_screen_index(const QRect &frame, const QList<QRect> &screens);

// Top-left corner for the control bar: 6 pixels above the frame, left-aligned with it, or below
// it when there is no room above, kept inside the available area (its bottom limit wins).
QPoint control_bar_position(const QRect &frame, QSize bar, const QRect &available);

// The frame's new outer geometry when the edges of start are dragged by delta, keeping the
// opposite edges fixed and the outer size within 56 ... 16390.
QRect resized_geometry(const QRect &start, EdgeSet edges, QPoint delta);

// What a window must cover of frame for the screens, whose bounding rectangle is shown, to show
// all of it that they can: the frame where it lies within shown, else its overlap with shown,
// grown within the frame to at least MIN_OUTER_SIZE each way; the frame where they don't meet.
QRect window_part(const QRect &frame, const QRect &shown);

// The rectangle inside the border of a frame whose outer top-left corner is at top_left.
QRect capture_rect(QPoint top_left, int capture_width, int capture_height);

} // namespace frame_geometry
