#include "capture_frame.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include "app_constants.h"
#include "compositor_watch.h"
#include "control_panel.h"
#include "desktop_backdrop.h"
#include "native_fill.h"
#include "screen_grabber.h"

bool CaptureFrame::_shows_backdrop() const
{
    return _compositor && !_compositor->active();
}

void CaptureFrame::_match_window_to_compositor()
{
    // Where nothing blends the windows an alpha channel only costs: the X server keeps a copy
    // of the whole window for it, a gigabyte at the largest size, filled anew at every show,
    // and Qt clears its own copy before each paint. The interior is opaque there anyway, and
    // the frame paints every pixel it shows itself.
    setAttribute(Qt::WA_NoSystemBackground);
    const bool translucent = !_shows_backdrop();
    if (testAttribute(Qt::WA_TranslucentBackground) == translucent)
        return;
    // The channel is chosen when the native window is made: a made one is made anew.
    const bool made = testAttribute(Qt::WA_WState_Created);
    const QRect frame = frame_rect();
    if (made)
        destroy();
    setAttribute(Qt::WA_TranslucentBackground, translucent);
    // Qt clears and sends its whole copy of a window with an alpha channel at each paint: a
    // gigabyte at the largest frame, seconds in which the program answers nothing. Filled
    // through the window system, only what the screens show is touched.
    setAttribute(Qt::WA_PaintOnScreen, translucent && can_fill_natively());
    _fit_window_to_frame(frame);
    if (made) {
        winId();
        // The bar stays the frame's tool window, kept above it.
        if (_panel && _panel->windowHandle())
            _panel->windowHandle()->setTransientParent(windowHandle());
    }
}

void CaptureFrame::_refresh_backdrop()
{
    if (!_shows_backdrop() || (_panel && _panel->isVisible()))
        return;
    // The bar's place first, so that the picture holds what both windows will cover; the old
    // picture goes first, so that placing the bar reads nothing into it. At the first show the
    // bar is not made yet: its place is read before it comes up.
    _backdrop->clear();
    QRegion covered(frame_rect());
    if (_panel) {
        position_control_bar();
        covered |= _panel->frameGeometry();
    }
    _backdrop->refresh(_virtual_geometry(), covered);
}

void CaptureFrame::_backdrop_before_cover(const QRect &target)
{
    // A hidden frame takes a new picture when it shows: nothing to keep up till then. A hidden
    // bar beside a shown frame is about to come up where nothing was read for it yet.
    if (!isVisible() || !_shows_backdrop() || _backdrop->is_empty())
        return;
    QRegion covered(frame_rect());
    if (_panel && _panel->isVisible())
        covered |= _panel->frameGeometry();
    _backdrop->before_cover(target, covered);
}

void CaptureFrame::_compositor_changed(bool active)
{
    update();
    if (active)
        _backdrop->clear();
    // Hidden (for a capture, a new picture, or before the first show), the frame takes the
    // window that suits at once; whoever shows it again takes the picture.
    if (!isVisible() || _capture_in_progress || _backdrop_refresh_pending) {
        if (!isVisible())
            _match_window_to_compositor();
        return;
    }
    if (active) {
        // See-through again: that takes a window with an alpha channel.
        _show_windows(_hide_windows());
        return;
    }
    // What lies under the windows now can only be seen with them hidden.
    _backdrop_refresh_pending = true;
    const QPointer<QWidget> was_active = _hide_windows();
    QApplication::processEvents();
    QTimer::singleShot(CAPTURE_DELAY_MS, this, [this, was_active] {
        _backdrop_refresh_pending = false;
        // A capture started meanwhile shows the windows itself, once it has grabbed.
        if (_capture_in_progress)
            return;
        if (isVisible()) {
            _return_keyboard_with_focus();
            return;
        }
        _show_windows(was_active);
    });
}

QPointer<QWidget> CaptureFrame::_hide_windows()
{
    const QPointer<QWidget> was_active = QApplication::activeWindow();
    // As for a capture: a key typed while the windows are away would reach another program.
    _hold_keyboard();
    if (_panel)
        _panel->hide();
    hide();
    _match_window_to_compositor();
    return was_active;
}

void CaptureFrame::_show_windows(QWidget *was_active)
{
    show();
    position_control_bar();
    raise();
    if (_panel)
        _panel->raise();
    if (was_active)
        was_active->activateWindow();
    _return_keyboard_with_focus();
}
