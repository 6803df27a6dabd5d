#include "capture_frame.h"

#include <QGuiApplication>
#include <QMoveEvent>
#include <QScreen>
#include <QWindow>

#include "frame_geometry.h"
#include "platform_choice.h"
#include "screen_grabber.h"
#include "window_position.h"

void CaptureFrame::_read_settings()
{
    _capture_width = frame_geometry::clamp_capture_size(_settings.capture_width());
    _capture_height = frame_geometry::clamp_capture_size(_settings.capture_height());
    _output_folder = _settings.output_folder();
    _size_mode = _settings.size_mode();
}

void CaptureFrame::_save_settings()
{
    _settings.write(
        {_capture_width, _capture_height, _position_to_store(), _output_folder, _size_mode});
}

QPoint CaptureFrame::_position_to_store() const
{
    // Where no client learns its window's place (Wayland), the place Qt reports is
    // its own guess: the stored one stays.
    if (!knows_window_position(QGuiApplication::platformName()))
        return _settings.position(frame_geometry::first_run_position(_virtual_geometry()));
    // A window manager puts a frame larger than its screen where it sees fit: the user's
    // place stays.
    if (_larger_than_screen())
        return _user_position;
    // The window system's word where it has one: Qt reports for a while a place the
    // window system gave and is about to take back (sway centres a window it maps, and the
    // program puts it back).
    const QWindow *handle = windowHandle();
    if (isVisible() && handle) {
        if (const auto real = window_system_position(handle))
            return *real - (geometry().topLeft() - pos()) - _window_offset;
    }
    return pos() - _window_offset;
}

QRect CaptureFrame::_virtual_geometry() const
{
    return frame_geometry::virtual_geometry(screen_geometries());
}

void CaptureFrame::_restore_position()
{
    const QRect virtual_rect = _virtual_geometry();
    const QPoint stored = _settings.position(frame_geometry::first_run_position(virtual_rect));
    _move_frame(frame_geometry::start_position(stored, virtual_rect));
    _user_position = pos() - _window_offset;
}

bool CaptureFrame::_larger_than_screen() const
{
    const QScreen *screen = _capture_screen();
    if (!screen)
        return false;
    const QSize room = screen->geometry().size();
    return frame_rect().width() > room.width() || frame_rect().height() > room.height();
}

bool CaptureFrame::_imposed_move(const QMoveEvent *event) const
{
    // Where the frame's own mouse and keys move it, the user's moves reach it from the program
    // itself; one from the window system is the window manager's (openbox puts a window larger
    // than the screen where it sees fit).
    return event->spontaneous() &&
           !window_system_runs_user_resizes(QGuiApplication::platformName()) &&
           _larger_than_screen();
}
