#include "capture_frame.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include "app_constants.h"
#include "compositor_watch.h"
#include "control_panel.h"
#include "desktop_backdrop.h"
#include "screen_grabber.h"

bool CaptureFrame::_shows_backdrop() const
{
    return _compositor && !_compositor->active();
}

void CaptureFrame::_refresh_backdrop()
{
    if (!_shows_backdrop() || (_panel && _panel->isVisible()))
        return;
    // The bar's place first, so that the picture holds what both windows will cover. At the
    // first show the bar is not made yet: it comes up beside the frame, seldom over it.
    QRegion covered(frameGeometry());
    if (_panel) {
        position_control_bar();
        covered |= _panel->frameGeometry();
    }
    _backdrop->refresh(_virtual_geometry(), covered);
}

void CaptureFrame::_backdrop_before_cover(const QWidget *window, const QRect &target)
{
    if (!window->isVisible() || !_shows_backdrop() || _backdrop->is_empty())
        return;
    QRegion covered;
    if (isVisible())
        covered |= frameGeometry();
    if (_panel && _panel->isVisible())
        covered |= _panel->frameGeometry();
    _backdrop->before_cover(target, covered);
}

void CaptureFrame::_compositor_changed(bool active)
{
    update();
    if (active) {
        _backdrop->clear();
        return;
    }
    // What lies under the windows now can only be seen with them hidden. A capture under way
    // or a first show takes the picture when it shows them.
    if (!isVisible() || _capture_in_progress || _backdrop_refresh_pending)
        return;
    _backdrop_refresh_pending = true;
    const QPointer<QWidget> was_active = QApplication::activeWindow();
    if (_panel)
        _panel->hide();
    hide();
    QApplication::processEvents();
    QTimer::singleShot(CAPTURE_DELAY_MS, this, [this, was_active] {
        _backdrop_refresh_pending = false;
        // A capture started meanwhile shows the windows itself, once it has grabbed.
        if (_capture_in_progress || isVisible())
            return;
        show();
        position_control_bar();
        raise();
        if (_panel)
            _panel->raise();
        if (was_active)
            was_active->activateWindow();
    });
}
