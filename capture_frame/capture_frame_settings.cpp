#include "capture_frame.h"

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
    _settings.write(
        {_capture_width, _capture_height, QPoint(x(), y()), _output_folder, _size_mode});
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
}
