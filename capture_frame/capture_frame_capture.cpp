#include "capture_frame.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <exception>
#include <new>

#include "app_constants.h"
#include "capture_file.h"
#include "capture_names.h"
#include "control_panel.h"
#include "frame_geometry.h"
#include "output_folder.h"
#include "screen_grabber.h"
#include "window_position.h"

namespace {

// Said after a success where the picture holds more pixels than the frame's size: the real
// size, so that nobody takes it for the size in the bar.
QString device_size_note(const QImage &image, qreal scale)
{
    if (scale == 1.0)
        return QString();
    return QStringLiteral("（画面の倍率 %1 のため実寸 %2 × %3）")
        .arg(QString::number(scale, 'g', 3))
        .arg(image.width())
        .arg(image.height());
}

} // namespace

void CaptureFrame::capture()
{
    _start_capture(CaptureTarget::File);
}

void CaptureFrame::set_screen_grabber(std::unique_ptr<ScreenGrabber> grabber)
{
    _grabber = std::move(grabber);
}

void CaptureFrame::_start_capture(CaptureTarget target)
{
    if (capture_in_progress)
        return;
    capture_in_progress = true;
    // The window system's word on where the frame is, not the toolkit's: a window manager may
    // have refused the asked position, a compositor may have placed the window itself.
    const QWindow *handle = windowHandle();
    const std::optional<QPoint> position = handle ? window_system_position(handle) : pos();
    if (!position) {
        capture_in_progress = false;
        _report(_failure(
            target, QStringLiteral(
                        "この環境（%1）では枠の画面上の位置が分からないため、キャプチャできません")
                        .arg(QGuiApplication::platformName())));
        return;
    }
    if (*position != geometry().topLeft()) {
        // The toolkit follows, so that the bar is placed and the real place stored; any window
        // decoration a window manager added keeps its offset.
        const bool previous = _programmatic_geometry;
        _programmatic_geometry = true;
        move(*position - (geometry().topLeft() - pos()));
        _programmatic_geometry = previous;
        _save_settings();
    }
    const QRect rect = frame_geometry::capture_rect(*position, capture_width, capture_height);
    panel->hide();
    hide();
    QApplication::processEvents();
    QTimer::singleShot(CAPTURE_DELAY_MS, this,
                       [this, rect, target] { _perform_capture(rect, target); });
}

void CaptureFrame::_perform_capture(const QRect &rect, CaptureTarget target)
{
    CaptureOutcome outcome;
    // Whatever goes wrong, the windows must come back and the failure must be shown.
    try {
        outcome = _attempt_capture(rect, target);
    } catch (const std::bad_alloc &) {
        outcome = _failure(target, QStringLiteral("メモリが足りません"));
    } catch (const std::exception &error) {
        outcome = _failure(target, QString::fromLocal8Bit(error.what()));
    }
    _show_after_capture();
    _report(outcome);
}

CaptureOutcome CaptureFrame::_attempt_capture(const QRect &rect, CaptureTarget target)
{
    if (target == CaptureTarget::File) {
        if (const QString failure = make_output_folder(output_folder); !failure.isEmpty())
            return _failure(target, failure);
    }
    const QDateTime now = _clock();
    const GrabResult grabbed = _screen_grabber()->grab(rect);
    if (grabbed.image.isNull() || grabbed.image.size() != device_size(rect, grabbed.scale))
        return _failure(target, grabbed.error.isEmpty()
                                    ? QStringLiteral("画面の画像を取得できませんでした")
                                    : grabbed.error);
    CaptureOutcome outcome = target == CaptureTarget::File ? _save_to_file(grabbed.image, rect, now)
                                                           : _copy_to_clipboard(grabbed.image);
    if (!outcome.error)
        outcome.message += device_size_note(grabbed.image, grabbed.scale);
    return outcome;
}

CaptureOutcome CaptureFrame::_save_to_file(const QImage &image, const QRect &rect,
                                           const QDateTime &time)
{
    const SavedCapture saved = save_capture(
        image, output_folder, [this, &time] { return _next_output_path(time); }, {time, rect});
    if (saved.path.isEmpty())
        return _failure(CaptureTarget::File, saved.error);
    return {QStringLiteral("保存しました: ") + QFileInfo(saved.path).fileName(), false};
}

CaptureOutcome CaptureFrame::_copy_to_clipboard(const QImage &image)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return _failure(CaptureTarget::Clipboard, QStringLiteral("クリップボードがありません"));
    // The clipboard shares the image; on X11 it is served for as long as the program runs.
    clipboard->setImage(image);
    return {QStringLiteral("クリップボードにコピーしました"), false};
}

void CaptureFrame::_show_after_capture()
{
    _show_in_front();
    capture_in_progress = false;
}

void CaptureFrame::_report(const CaptureOutcome &outcome)
{
    panel->show_notification(outcome.message, outcome.error);
    emit capture_finished(!outcome.error, outcome.message);
}

CaptureOutcome CaptureFrame::_failure(CaptureTarget target, const QString &why)
{
    const QString failed = target == CaptureTarget::File
                               ? QStringLiteral("保存できませんでした: ")
                               : QStringLiteral("コピーできませんでした: ");
    return {failed + why, true};
}

ScreenGrabber *CaptureFrame::_screen_grabber()
{
    if (!_grabber)
        _grabber = create_screen_grabber();
    return _grabber.get();
}

QString CaptureFrame::_next_output_path(const QDateTime &time) const
{
    return next_free_capture_path(output_folder, capture_time_stamp(time));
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
