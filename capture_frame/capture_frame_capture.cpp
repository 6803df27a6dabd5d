#include "capture_frame.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTimer>

#include "app_constants.h"
#include "capture_frame/capture_file.h"
#include "capture_frame/frame_geometry.h"
#include "control_panel/control_panel.h"
#include "platform/screen_grabber.h"

void CaptureFrame::capture()
{
    if (capture_in_progress)
        return;
    capture_in_progress = true;
    const QRect rect = frame_geometry::capture_rect(pos(), capture_width, capture_height);
    panel->hide();
    hide();
    QApplication::processEvents();
    QTimer::singleShot(CAPTURE_DELAY_MS, this, [this, rect] { _perform_capture(rect); });
}

QString CaptureFrame::_next_output_path() const
{
    return next_free_capture_path(output_folder, capture_time_stamp(_clock()));
}

void CaptureFrame::set_screen_grabber(std::unique_ptr<ScreenGrabber> grabber)
{
    _grabber = std::move(grabber);
}

void CaptureFrame::_perform_capture(const QRect &rect)
{
    QString message;
    bool error = true;
    QString failure = make_output_folder(output_folder);
    if (failure.isEmpty()) {
        const QDateTime now = _clock();
        if (!_grabber)
            _grabber = create_screen_grabber();
        GrabResult grabbed = _grabber->grab(rect);
        if (grabbed.image.isNull() || grabbed.image.size() != rect.size()) {
            failure = grabbed.error.isEmpty() ? QStringLiteral("画面の画像を取得できませんでした")
                                              : grabbed.error;
        } else {
            const SavedCapture saved =
                save_capture(grabbed.image, output_folder, capture_time_stamp(now), {now, rect});
            if (saved.path.isEmpty())
                failure = saved.error;
            else
                message = QStringLiteral("保存しました: ") + QFileInfo(saved.path).fileName();
        }
    }
    if (!failure.isEmpty())
        message = QStringLiteral("保存できませんでした: ") + failure;
    else
        error = false;

    _show_after_capture();
    panel->show_notification(message, error);
    emit capture_finished(!error, message);
}

void CaptureFrame::_show_after_capture()
{
    show();
    panel->show();
    position_control_bar();
    raise();
    panel->raise();
    activateWindow();
    capture_in_progress = false;
}

void CaptureFrame::choose_folder()
{
    const QString folder = QFileDialog::getExistingDirectory(
        this, QStringLiteral("保存先フォルダを選択"), QDir::toNativeSeparators(output_folder));
    if (folder.isEmpty())
        return;
    output_folder = QDir::fromNativeSeparators(folder);
    panel->update_values(capture_width, capture_height, output_folder, size_mode);
    _save_settings();
}
