/*
 * Moves and resizes the frame with the mouse in one of two ways. Where nativeEvent answers a hit
 * test, the window system does the dragging; otherwise a press records a gesture, each move turns
 * the pointer's position into a new rectangle, and release clears the gesture and saves the
 * settings. Both ways find the edges through _hit_test_edges, and _apply_interactive_geometry also
 * serves resizing by keyboard.
 */
#include "capture_frame.h"

#include <QMouseEvent>

#include "app_constants.h"
#include "frame_geometry.h"
#include "win32_layer.h"

EdgeSet CaptureFrame::_hit_test_edges(QPoint position) const
{
    // The window may be only a part of the frame, so edges are measured from the frame's corner:
    // with an offset of 300, window x 2 is frame x 302, not near the left edge.
    const QPoint in_frame = position + _window_offset;
    return hit_test_edges(in_frame.x(), in_frame.y(), frame_rect().width(), frame_rect().height(),
                          RESIZE_MARGIN);
}

bool CaptureFrame::nativeEvent(const QByteArray &event_type, void *message, qintptr *result)
{
    // Every point answers with an edge or the caption, so the window system itself runs the
    // move and resize loops of this borderless window.
    ScreenPoint point;
    if (win32::read_nc_hit_test(message, &point)) {
        *result = hit_code(_hit_test_edges(mapFromGlobal(QPoint(point.x, point.y))));
        return true;
    }
    // The capture size is in device pixels: a move to a monitor of another scale keeps it.
    std::intptr_t answer = 0;
    if (win32::keep_size_on_dpi_change(message, frameGeometry().width(), frameGeometry().height(),
                                       &answer)) {
        *result = answer;
        return true;
    }
    return QWidget::nativeEvent(event_type, message, result);
}

void CaptureFrame::mousePressEvent(QMouseEvent *event)
{
    // Window managers raise a window that is clicked, also an active one.
    _keep_bar_above();
    if (event->button() != Qt::LeftButton)
        return;
    // A left press leaves either resize edges or a drag offset set, never both; the move handler
    // picks its branch by that.
    _gesture.resize_edges = _hit_test_edges(event->position().toPoint());
    if (!_gesture.resize_edges.empty()) {
        _gesture.resize_start_geometry = frame_rect();
        _gesture.resize_start_global = event->globalPosition().toPoint();
        _gesture.drag_offset.reset();
    } else {
        // With the pointer at (500, 400) and the frame at (450, 380) this is (50, 20); a move to
        // (510, 400) then puts the corner at (460, 380).
        _gesture.drag_offset = event->globalPosition().toPoint() - frame_rect().topLeft();
    }
    event->accept();
}

void CaptureFrame::mouseMoveEvent(QMouseEvent *event)
{
    const bool left_held = event->buttons() & Qt::LeftButton;
    if (!_gesture.resize_edges.empty() && left_held) {
        _resize_from_global(event->globalPosition().toPoint());
        event->accept();
    } else if (_gesture.drag_offset && left_held) {
        const QPoint place = event->globalPosition().toPoint() - *_gesture.drag_offset;
        _backdrop_before_cover(QRect(place, frame_rect().size()));
        _move_frame(place);
        event->accept();
    } else {
        _update_resize_cursor(event->position().toPoint());
    }
}

void CaptureFrame::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Read before the reset below, which wipes both signs of a gesture.
    const bool was_active = _gesture.drag_offset.has_value() || !_gesture.resize_edges.empty();
    _gesture = MouseGesture();
    if (was_active) {
        _save_settings();
        _update_resize_cursor(event->position().toPoint());
        event->accept();
    }
}

void CaptureFrame::leaveEvent(QEvent *event)
{
    // During a gesture the cursor keeps its shape even when the pointer gets outside the window.
    if (!_gesture.drag_offset && _gesture.resize_edges.empty())
        unsetCursor();
    QWidget::leaveEvent(event);
}

void CaptureFrame::_update_resize_cursor(QPoint position)
{
    const EdgeSet edges = _hit_test_edges(position);
    const EdgeSet top_left{.left = true, .top = true};
    const EdgeSet bottom_right{.right = true, .bottom = true};
    const EdgeSet top_right{.right = true, .top = true};
    const EdgeSet bottom_left{.left = true, .bottom = true};
    // Corners come first, as the single-edge tests below would match them too.
    if (edges == top_left || edges == bottom_right)
        setCursor(Qt::SizeFDiagCursor);
    else if (edges == top_right || edges == bottom_left)
        setCursor(Qt::SizeBDiagCursor);
    else if (edges.left || edges.right)
        setCursor(Qt::SizeHorCursor);
    else if (edges.top || edges.bottom)
        setCursor(Qt::SizeVerCursor);
    else
        setCursor(Qt::SizeAllCursor);
}

void CaptureFrame::_resize_from_global(QPoint global_position)
{
    if (!_gesture.resize_start_geometry || !_gesture.resize_start_global)
        return;
    // The delta counts from the press, not from the last move, so a pointer dragged beyond a size
    // limit and back meets its edge again.
    _apply_interactive_geometry(
        frame_geometry::resized_geometry(*_gesture.resize_start_geometry, _gesture.resize_edges,
                                         global_position - *_gesture.resize_start_global));
}

void CaptureFrame::_apply_interactive_geometry(const QRect &target)
{
    // Must precede the new rectangle: the screen can only be read where the window doesn't cover
    // it yet.
    _backdrop_before_cover(target);
    _set_frame_rect(target);
    _capture_width = target.width() - BORDERS;
    _capture_height = target.height() - BORDERS;
    _size_mode = SIZE_MODE_CUSTOM;
    _show_values();
    position_control_bar();
    update();
}
