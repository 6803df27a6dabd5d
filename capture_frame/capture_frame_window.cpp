#include "capture_frame.h"

#include <QScopedValueRollback>

#include "frame_geometry.h"

bool CaptureFrame::_clips_window() const
{
    // Filled through the window system, the frame paints no copy of its own: the window may
    // then be any part of the frame. A window with an alpha channel costs the X server a copy
    // of all of it, taken anew at every map and every resize (seconds at the largest size).
    return testAttribute(Qt::WA_PaintOnScreen);
}

QRect CaptureFrame::frame_rect() const
{
    if (!_clips_window())
        return geometry();
    return QRect(geometry().topLeft() - _window_offset, _frame_size);
}

void CaptureFrame::_set_frame_rect(const QRect &frame)
{
    const QRect window =
        _clips_window() ? frame_geometry::window_part(frame, _virtual_geometry()) : frame;
    // Before the window changes: its move and resize events read the frame's rectangle.
    _window_offset = window.topLeft() - frame.topLeft();
    _frame_size = frame.size();
    if (window.size() == size())
        move(window.topLeft());
    else if (window.topLeft() == pos())
        resize(window.size());
    else
        setGeometry(window);
    // The window's pixels are the frame's at the old offset.
    if (_clips_window())
        update();
}

void CaptureFrame::_move_frame(QPoint top_left)
{
    _set_frame_rect(QRect(top_left, frame_rect().size()));
}

void CaptureFrame::_resize_frame(QSize size)
{
    _set_frame_rect(QRect(frame_rect().topLeft(), size));
}

void CaptureFrame::_fit_window_to_frame(const QRect &frame)
{
    // A window that is the whole frame stays as it is.
    if (!_clips_window() && _window_offset.isNull())
        return;
    const QScopedValueRollback guard(_programmatic_geometry, true);
    _set_frame_rect(frame);
}
