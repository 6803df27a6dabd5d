#include "capture_frame.h"

#include "frame_geometry.h"
#include "screen_grabber.h"

void CaptureFrame::_read_settings()
{
    capture_width = frame_geometry::clamp_capture_size(settings.capture_width());
    capture_height = frame_geometry::clamp_capture_size(settings.capture_height());
    output_folder = settings.output_folder();
    size_mode = settings.size_mode();
}

void CaptureFrame::_save_settings()
{
    settings.write({capture_width, capture_height, QPoint(x(), y()), output_folder, size_mode});
}

QRect CaptureFrame::_virtual_geometry() const
{
    return frame_geometry::virtual_geometry(screen_geometries());
}

void CaptureFrame::_restore_position()
{
    const QRect virtual_rect = _virtual_geometry();
    const QPoint stored = settings.position(frame_geometry::first_run_position(virtual_rect));
    move(frame_geometry::start_position(stored, virtual_rect));
}
