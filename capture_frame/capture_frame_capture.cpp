#include "capture_frame.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QScopedValueRollback>
#include <QTimer>
#include <QWindow>

#include "app_constants.h"
#include "control_panel.h"
#include "frame_geometry.h"
#include "messages.h"
#include "screen_capture.h"
#include "screen_grabber.h"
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
    // The window system's word on where the frame is, not the toolkit's: a window manager may
    // have refused the asked position, a compositor may have placed the window itself.
    const QWindow *handle = windowHandle();
    const std::optional<QPoint> position = handle ? window_system_position(handle) : pos();
    if (!position) {
        _capture_in_progress = false;
        _report(capture_failure(_destination(target).kind,
                                messages::position_unknown(QGuiApplication::platformName())));
        return;
    }
    if (*position != geometry().topLeft()) {
        // The toolkit follows, so that the bar is placed and the real place stored; any window
        // decoration a window manager added keeps its offset.
        {
            const QScopedValueRollback guard(_programmatic_geometry, true);
            move(*position - (geometry().topLeft() - pos()));
        }
        _save_settings();
    }
    const QRect rect = frame_geometry::capture_rect(*position, _capture_width, _capture_height);
    if (_panel)
        _panel->hide();
    hide();
    QApplication::processEvents();
    // Precise: a coarse timer may fire a few per cent late, which is all the capture's own time
    // at small sizes.
    QTimer::singleShot(CAPTURE_DELAY_MS, Qt::PreciseTimer, this,
                       [this, rect, target] { _perform_capture(rect, target); });
}

void CaptureFrame::_perform_capture(const QRect &rect, CaptureTarget target)
{
    // Whatever goes wrong, the windows must come back and the outcome must be shown.
    const CaptureOutcome outcome =
        capture_screen(*_screen_grabber(), rect, _destination(target), _clock);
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
    show();
    if (_panel)
        _panel->show();
    position_control_bar();
    raise();
    if (_panel)
        _panel->raise();
    activateWindow();
    _capture_in_progress = false;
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
