#pragma once

#include <QDateTime>
#include <QLatin1StringView>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSettings>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app_constants.h"
#include "edges.h"

struct CaptureDestination;
struct CaptureOutcome;
class CompositorWatch;
class ControlPanel;
class DesktopBackdrop;
class QScreen;
class QShortcut;
class QTimer;
class ScreenGrabber;

// The size mode's texts, as the settings store them: picked from the presets, or any other size.
inline constexpr QLatin1StringView SIZE_MODE_PRESET("preset");
inline constexpr QLatin1StringView SIZE_MODE_CUSTOM("custom");

// The main window: a frameless, always-on-top ring of red around an interior of exactly the
// capture size. It owns every piece of the program's state, the settings store and the bar.
class CaptureFrame : public QWidget
{
    Q_OBJECT

public:
    // Start-up may make the bar only once the frame is on the screen (create_control_bar), so
    // that the frame needn't wait for the bar's widgets and fonts.
    enum class BarCreation { WithFrame, AfterFirstShow };

    explicit CaptureFrame(BarCreation bar = BarCreation::WithFrame);
    ~CaptureFrame() override;

    void set_capture_size(int width, int height, const QString &mode);
    void swap_size();
    void position_control_bar();
    // Makes the bar, filled and placed, and shows it if the frame is shown; once.
    void create_control_bar();
    QScreen *_capture_screen() const;

    void capture();
    // Replaces the platform's grabber, e.g. with one that fails.
    void set_screen_grabber(std::unique_ptr<ScreenGrabber> grabber);
    void choose_folder();

    void _save_settings();

    // Gives the frame its own taskbar button on Windows, once; the Windows tests call it again.
    void _configure_windows_taskbar_style();
    bool _taskbar_style_configured = false;

    void _update_resize_cursor(QPoint position);
    void _resize_from_global(QPoint global_position);

    QSettings settings;
    int capture_width = FIRST_RUN_CAPTURE_WIDTH;
    int capture_height = FIRST_RUN_CAPTURE_HEIGHT;
    QString output_folder;
    QString size_mode;
    std::optional<QPoint> drag_offset;
    EdgeSet resize_edges;
    std::optional<QRect> resize_start_geometry;
    std::optional<QPoint> resize_start_global;
    bool capture_in_progress = false;
    bool _programmatic_geometry = true;
    QTimer *_settings_save_timer = nullptr;
    ControlPanel *panel = nullptr;
    QList<QShortcut *> shortcuts;
    // Without a compositing manager the interior shows a picture of the desktop behind it.
    CompositorWatch *_compositor = nullptr;
    std::unique_ptr<DesktopBackdrop> _backdrop;

    // Where names' time stamps come from; tests replace it to make same-second names certain.
    std::function<QDateTime()> _clock = [] { return QDateTime::currentDateTime(); };

signals:
    // Emitted when a capture has ended, after the notification was shown.
    void capture_finished(bool ok, const QString &message);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool nativeEvent(const QByteArray &event_type, void *message, qintptr *result) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    enum class CaptureTarget { File, Clipboard };

    // Raises the bar over the frame, where a window manager raised the frame.
    void _keep_bar_above();

    // A capture, in the order it runs: the trigger takes the rectangle and hides the windows,
    // the timer has the capture unit grab and save or copy, the windows come back and the bar
    // tells the outcome.
    void _start_capture(CaptureTarget target);
    void _perform_capture(const QRect &rect, CaptureTarget target);
    // The output folder for a file, or the clipboard.
    CaptureDestination _destination(CaptureTarget target) const;
    void _show_after_capture();
    void _report(const CaptureOutcome &outcome);
    // The grabber of every capture, made on first use.
    ScreenGrabber *_screen_grabber();
    void _read_settings();
    int _setting_int(const QString &key, int default_value) const;
    QRect _virtual_geometry() const;
    void _restore_position();
    void _resize_window();
    EdgeSet _hit_test_edges(QPoint position) const;
    void _create_shortcuts();
    // The end of every user resize, from the mouse or the keys: the window takes target and
    // the capture size follows it.
    void _apply_interactive_geometry(const QRect &target);
    // Arrow keys: moves by (dx, dy), or grows the right and bottom edges by them with resize.
    void _nudge(int dx, int dy, bool resize);

    bool _shows_backdrop() const;
    // A new picture, taken while neither window is on the screen.
    void _refresh_backdrop();
    // Call before window (the frame or the bar) moves or grows to target.
    void _backdrop_before_cover(const QWidget *window, const QRect &target);
    void _compositor_changed(bool active);
    bool _backdrop_refresh_pending = false;

    std::unique_ptr<ScreenGrabber> _grabber;
};
