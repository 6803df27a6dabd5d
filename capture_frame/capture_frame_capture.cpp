#include "capture_frame.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTimer>

#include "app_constants.h"
#include "capture_frame/capture_file.h"
#include "capture_frame/frame_geometry.h"
#include "control_panel/control_panel.h"
#include "platform/screen_grabber.h"

void CaptureFrame::capture()
{
    _start_capture(CaptureTarget::File);
}

void CaptureFrame::_start_capture(CaptureTarget target)
{
    if (capture_in_progress)
        return;
    capture_in_progress = true;
    const QRect rect = frame_geometry::capture_rect(pos(), capture_width, capture_height);
    panel->hide();
    hide();
    QApplication::processEvents();
    QTimer::singleShot(CAPTURE_DELAY_MS, this,
                       [this, rect, target] { _perform_capture(rect, target); });
}

QString CaptureFrame::_next_output_path() const
{
    return next_free_capture_path(output_folder, capture_time_stamp(_clock()));
}

void CaptureFrame::set_screen_grabber(std::unique_ptr<ScreenGrabber> grabber)
{
    _grabber = std::move(grabber);
}

void CaptureFrame::_perform_capture(const QRect &rect, CaptureTarget target)
{
    std::pair<QString, bool> outcome;
    if (target == CaptureTarget::File) {
        const QString failure = make_output_folder(output_folder);
        if (!failure.isEmpty())
            outcome = {QStringLiteral("保存できませんでした: ") + failure, true};
    }
    if (outcome.first.isEmpty()) {
        const QDateTime now = _clock();
        if (!_grabber)
            _grabber = create_screen_grabber();
        const GrabResult grabbed = _grabber->grab(rect);
        const bool grabbed_ok = !grabbed.image.isNull() && grabbed.image.size() == rect.size();
        const QString grab_failure = grabbed.error.isEmpty()
                                         ? QStringLiteral("画面の画像を取得できませんでした")
                                         : grabbed.error;
        if (!grabbed_ok)
            outcome = {(target == CaptureTarget::File
                            ? QStringLiteral("保存できませんでした: ")
                            : QStringLiteral("コピーできませんでした: ")) +
                           grab_failure,
                       true};
        else if (target == CaptureTarget::File)
            outcome = _save_to_file(grabbed.image, rect, now);
        else
            outcome = _copy_to_clipboard(grabbed.image);
    }

    _show_after_capture();
    panel->show_notification(outcome.first, outcome.second);
    emit capture_finished(!outcome.second, outcome.first);
}

std::pair<QString, bool> CaptureFrame::_copy_to_clipboard(const QImage &image)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return {QStringLiteral("コピーできませんでした: クリップボードがありません"), true};
    // The clipboard keeps its own copy; on X11 it is served for as long as the program runs.
    clipboard->setImage(image.copy());
    return {QStringLiteral("クリップボードにコピーしました"), false};
}

std::pair<QString, bool> CaptureFrame::_save_to_file(const QImage &image, const QRect &rect,
                                                     const QDateTime &time)
{
    const SavedCapture saved =
        save_capture(image, output_folder, capture_time_stamp(time), {time, rect});
    if (saved.path.isEmpty())
        return {QStringLiteral("保存できませんでした: ") + saved.error, true};
    return {QStringLiteral("保存しました: ") + QFileInfo(saved.path).fileName(), false};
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
