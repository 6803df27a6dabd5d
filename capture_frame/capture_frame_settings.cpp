#include "capture_frame.h"

#include <QDir>

#include "frame_geometry.h"
#include "screen_grabber.h"
#include "setting_value.h"

int CaptureFrame::_setting_int(const QString &key, int default_value) const
{
    return setting_int_value(settings.value(key, default_value)).value_or(default_value);
}

void CaptureFrame::_read_settings()
{
    capture_width = frame_geometry::clamp_capture_size(
        _setting_int(QStringLiteral("width"), FIRST_RUN_CAPTURE_WIDTH));
    capture_height = frame_geometry::clamp_capture_size(
        _setting_int(QStringLiteral("height"), FIRST_RUN_CAPTURE_HEIGHT));
    output_folder = output_folder_value(settings.value(QStringLiteral("outputFolder")));
    size_mode = settings.value(QStringLiteral("sizeMode"), QString(SIZE_MODE_PRESET)).toString();
}

void CaptureFrame::_save_settings()
{
    settings.setValue(QStringLiteral("width"), capture_width);
    settings.setValue(QStringLiteral("height"), capture_height);
    settings.setValue(QStringLiteral("x"), x());
    settings.setValue(QStringLiteral("y"), y());
    settings.setValue(QStringLiteral("outputFolder"), QDir::toNativeSeparators(output_folder));
    settings.setValue(QStringLiteral("sizeMode"), size_mode);
    settings.sync();
}

QRect CaptureFrame::_virtual_geometry() const
{
    return frame_geometry::virtual_geometry(screen_geometries());
}

void CaptureFrame::_restore_position()
{
    const QRect virtual_rect = _virtual_geometry();
    const QPoint first_run = frame_geometry::first_run_position(virtual_rect);
    const QPoint stored(_setting_int(QStringLiteral("x"), first_run.x()),
                        _setting_int(QStringLiteral("y"), first_run.y()));
    move(frame_geometry::start_position(stored, virtual_rect));
}
