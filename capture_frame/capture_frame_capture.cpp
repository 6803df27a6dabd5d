#include "capture_frame.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QScopedValueRollback>
#include <QTimer>
#include <QWindow>

#include "app_constants.h"
#include "compositor_watch.h"
#include "control_panel.h"
#include "exact_single_shot.h"
#include "frame_geometry.h"
#include "keyboard_hold.h"
#include "messages.h"
#include "pending_save.h"
#include "platform_choice.h"
#include "screen_capture.h"
#include "screen_grabber.h"
#include "settled_grab.h"
#include "window_position.h"

void CaptureFrame::capture()
{
    _start_capture(CaptureTarget::File);
}

void CaptureFrame::set_screen_grabber(std::unique_ptr<ScreenGrabber> grabber)
{
    _grabber = std::move(grabber);
}

void CaptureFrame::set_clock(std::function<QDateTime()> clock)
{
    _clock = std::move(clock);
}

void CaptureFrame::_start_capture(CaptureTarget target)
{
    if (_capture_in_progress)
        return;
    _capture_in_progress = true;
    if (!knows_window_position(QGuiApplication::platformName())) {
        _capture_in_progress = false;
        _report(capture_failure(_destination(target).kind,
                                messages::position_unknown(QGuiApplication::platformName())));
        return;
    }
    // Before the windows go, so that no key typed from now on reaches another program.
    _ask_for_keyboard_hold();
    // The window system's word on where the frame is, not Qt's: a window manager may
    // have refused the asked position, a compositor may have placed the window itself. Asked
    // before the hide and read after the wait, so that no answer is waited for.
    const QWindow *handle = windowHandle();
    const PositionAnswer position =
        handle ? ask_window_system_position(handle)
               : PositionAnswer([at = pos()] { return std::optional<QPoint>(at); });
    if (_panel)
        _panel->hide();
    hide();
    // Read once hidden: Qt asks a shown window's frame of the X server anew after each map, three
    // round trips; a hidden one keeps what it had.
    const ShownWindows shown{geometry().topLeft(), _window_offset, frame_rect().size(),
                             _panel ? _panel->frameGeometry() : QRect()};
    QApplication::processEvents();
    const QDeadlineTimer limit(CAPTURE_WAIT_LIMIT_MS);
    // Exact: a timer even a millisecond late is a third of the capture's own time at small
    // sizes.
    exact_single_shot(CAPTURE_DELAY_MS, this, [this, position, shown, target, limit] {
        _take_keyboard_hold_answer();
        _grab_where_shown(position(), shown, target, limit);
    });
    // Meanwhile the part of the save that needs no picture: a fifth of a small capture's time.
    if (target == CaptureTarget::File)
        _pending_save = std::make_unique<PendingSave>(_output_folder);
}

void CaptureFrame::_grab_where_shown(const std::optional<QPoint> &position,
                                     const ShownWindows &shown, CaptureTarget target,
                                     QDeadlineTimer limit)
{
    if (!position) {
        _show_after_capture();
        _report(capture_failure(_destination(target).kind,
                                messages::position_unknown(QGuiApplication::platformName())));
        return;
    }
    if (*position != shown.asked_at) {
        // Qt follows, so that the bar is placed and the real place stored; any window
        // decoration a window manager added keeps its offset.
        {
            const QScopedValueRollback guard(_programmatic_geometry, true);
            move(*position - (geometry().topLeft() - pos()));
        }
        _save_settings();
    }
    // Where the window is a part of the frame, the frame reaches past it by the offset.
    const QPoint frame_corner = *position - shown.window_offset;
    const QRect rect = frame_geometry::capture_rect(frame_corner, _capture_width, _capture_height);
    // Where a compositor may still be painting the windows after they were hidden.
    const QRect watched = (QRect(frame_corner, shown.frame_size) | shown.bar) & _virtual_geometry();
    _grab_when_still(rect, watched, target, limit);
}

void CaptureFrame::_grab_when_still(const QRect &rect, const QRect &watched, CaptureTarget target,
                                    QDeadlineTimer limit)
{
    // Without a compositor the hidden windows are gone from the screen at once.
    if (!_compositor->active() || !_screen_grabber()->repeats_cheaply() || watched.isEmpty()) {
        _perform_capture(rect, target, nullptr);
        return;
    }
    _settle->start([this](const QRect &box) { return _screen_grabber()->grab(box); }, watched, rect,
                   limit,
                   [this, rect, target](const GrabResult &picture) {
                       _perform_capture(rect, target, &picture);
                   });
}

void CaptureFrame::_perform_capture(const QRect &rect, CaptureTarget target,
                                    const GrabResult *picture)
{
    // Whatever goes wrong, the windows must come back and the outcome must be shown.
    CaptureDestination destination = _destination(target);
    destination.pending = _pending_save.get();
    const CaptureOutcome outcome =
        picture ? capture_picture(*picture, rect, destination, _clock)
                : capture_screen(*_screen_grabber(), rect, destination, _clock);
    _show_after_capture();
    _report(outcome);
}

CaptureDestination CaptureFrame::_destination(CaptureTarget target) const
{
    if (target == CaptureTarget::Clipboard)
        return {CaptureDestination::Kind::Clipboard, QString()};
    return {CaptureDestination::Kind::Folder, _output_folder};
}

void CaptureFrame::_show_after_capture()
{
    _pending_save.reset();
    _show_in_front();
    _capture_in_progress = false;
    _return_keyboard_with_focus();
}

void CaptureFrame::_hold_keyboard()
{
    _ask_for_keyboard_hold();
    _take_keyboard_hold_answer();
}

void CaptureFrame::_ask_for_keyboard_hold()
{
    _keyboard_return_timer->stop();
    if (_keyboard_held || _keyboard_hold_asked)
        return;
    ask_for_keyboard_hold(windowHandle());
    _keyboard_hold_asked = true;
}

void CaptureFrame::_take_keyboard_hold_answer()
{
    if (!_keyboard_hold_asked)
        return;
    _keyboard_hold_asked = false;
    _keyboard_held = keyboard_hold_answer();
}

void CaptureFrame::_return_keyboard_with_focus()
{
    // The keyboard stays held until the frame has the focus again (changeEvent), so that no
    // key goes elsewhere meanwhile; a window manager that gives it none lets it go later.
    if (_keyboard_held)
        _keyboard_return_timer->start();
}

void CaptureFrame::_return_keyboard()
{
    _keyboard_return_timer->stop();
    _take_keyboard_hold_answer();
    if (!_keyboard_held)
        return;
    _keyboard_held = false;
    release_keyboard();
}

void CaptureFrame::_report(const CaptureOutcome &outcome)
{
    if (_panel)
        _panel->show_notification(outcome.message, outcome.error);
    emit capture_finished(!outcome.error, outcome.message);
}

ScreenGrabber *CaptureFrame::_screen_grabber()
{
    if (!_grabber)
        _grabber = create_screen_grabber();
    return _grabber.get();
}

void CaptureFrame::choose_folder()
{
    const QString folder = QFileDialog::getExistingDirectory(
        this, messages::folder_dialog_caption(), QDir::toNativeSeparators(_output_folder));
    if (!folder.isEmpty())
        set_output_folder(folder);
}
