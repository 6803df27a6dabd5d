#include "capture_frame.h"

#include <QGuiApplication>
#include <QMoveEvent>
#include <QScreen>

#include "frame_geometry.h"
#include "screen_grabber.h"

void CaptureFrame::_read_settings()
{
    _capture_width = frame_geometry::clamp_capture_size(_settings.capture_width());
    _capture_height = frame_geometry::clamp_capture_size(_settings.capture_height());
    _output_folder = _settings.output_folder();
    _size_mode = _settings.size_mode();
}

void CaptureFrame::_save_settings()
{
    // A frame that fits its screen is stored where it is, also where a window manager held it
    // short of the asked place: that is where the user saw it.
    const QPoint position = _larger_than_screen() ? _user_position : pos();
    _settings.write({_capture_width, _capture_height, position, _output_folder, _size_mode});
}

QRect CaptureFrame::_virtual_geometry() const
{
    return frame_geometry::virtual_geometry(screen_geometries());
}

void CaptureFrame::_restore_position()
{
    const QRect virtual_rect = _virtual_geometry();
    const QPoint stored = _settings.position(frame_geometry::first_run_position(virtual_rect));
    move(frame_geometry::start_position(stored, virtual_rect));
    _user_position = pos();
}

bool CaptureFrame::_larger_than_screen() const
{
    const QScreen *screen = _capture_screen();
    if (!screen)
        return false;
    const QSize room = screen->geometry().size();
    return frameGeometry().width() > room.width() || frameGeometry().height() > room.height();
}

bool CaptureFrame::_imposed_move(const QMoveEvent *event) const
{
    // Where the frame's own mouse and keys move it, the user's moves reach it from the program
    // itself; one from the window system is the window manager's (openbox puts a window larger
    // than the screen where it sees fit). On Windows the window system runs the user's drags.
    return event->spontaneous() && QGuiApplication::platformName() != QLatin1String("windows") &&
           _larger_than_screen();
}
