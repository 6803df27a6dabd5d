#include "capture_frame.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QTimer>

#include "frame_geometry.h"

namespace {

constexpr int FINE_STEP = 1;
constexpr int COARSE_STEP = 10;

} // namespace

void CaptureFrame::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        _start_capture(CaptureTarget::Clipboard);
        event->accept();
        return;
    }

    // The keypad's arrows carry KeypadModifier; they count like the others.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool control = modifiers & Qt::ControlModifier;
    if (modifiers & ~(Qt::ShiftModifier | Qt::ControlModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int step = shift ? COARSE_STEP : FINE_STEP;
    int dx = 0;
    int dy = 0;
    switch (event->key()) {
    case Qt::Key_Left:
        dx = -step;
        break;
    case Qt::Key_Right:
        dx = step;
        break;
    case Qt::Key_Up:
        dy = -step;
        break;
    case Qt::Key_Down:
        dy = step;
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    _nudge(dx, dy, control);
    event->accept();
}

void CaptureFrame::_nudge(int dx, int dy, bool resize)
{
    if (_capture_in_progress)
        return;
    if (!resize) {
        // moveEvent makes the bar follow and starts the save timer, as for a drag.
        _backdrop_before_cover(frame_rect().translated(dx, dy));
        _move_frame(frame_rect().topLeft() + QPoint(dx, dy));
        return;
    }
    // The top-left corner stays: only the right and bottom edges follow the keys.
    const EdgeSet edges{.right = dx != 0, .bottom = dy != 0};
    _apply_interactive_geometry(
        frame_geometry::resized_geometry(frame_rect(), edges, QPoint(dx, dy)));
    _settings_save_timer->start();
}
