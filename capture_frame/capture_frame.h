#pragma once

#include <QDateTime>
#include <QDeadlineTimer>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app_constants.h"
#include "edges.h"
#include "setting_keys.h"
#include "settings_store.h"

struct CaptureDestination;
struct CaptureOutcome;
class CompositorWatch;
class ControlPanel;
class DesktopBackdrop;
class PendingSave;
class QScreen;
class QShortcut;
class QTimer;
class ScreenGrabber;
class SettledGrab;
struct GrabResult;
class WindowPlacer;

// The main window: a frameless, always-on-top ring of red around an interior of exactly the
// capture size. It owns every piece of the program's state, the settings store and the bar.
class CaptureFrame : public QWidget
{
    Q_OBJECT

public:
    // Start-up may make the bar only once the frame is on the screen (create_control_bar), so
    // that the frame needn't wait for the bar's widgets and fonts.
    enum class BarCreation { WithFrame, AfterFirstShow };

    // The frame's own mouse path, from a left press to its release: a drag by the interior
    // (drag_offset) or a resize by the edges (the others).
    struct MouseGesture
    {
        std::optional<QPoint> drag_offset;
        EdgeSet resize_edges;
        std::optional<QRect> resize_start_geometry;
        std::optional<QPoint> resize_start_global;
    };

    explicit CaptureFrame(BarCreation bar = BarCreation::WithFrame);
    ~CaptureFrame() override;

    // The operations the bar's requests lead to (create_control_bar connects them).
    void set_capture_size(int width, int height, const QString &mode);
    void swap_size();
    void capture();
    void choose_folder();
    // Takes folder as the output folder, as a choice in the folder chooser does: the bar shows
    // it and the store has it at once.
    void set_output_folder(const QString &folder);
    void position_control_bar();
    // Makes the bar, filled, wired and placed, and shows it if the frame is shown; once.
    void create_control_bar();
    // Shows the frame and the bar in front, restored if minimized, and activates the frame: a
    // second start of the program asks for this. A capture under way brings them back itself.
    void bring_to_front();

    // The state, to read.
    int capture_width() const { return _capture_width; }
    int capture_height() const { return _capture_height; }
    const QString &output_folder() const { return _output_folder; }
    const QString &size_mode() const { return _size_mode; }
    bool capture_in_progress() const { return _capture_in_progress; }
    const MouseGesture &mouse_gesture() const { return _gesture; }
    // Set while the program itself changes the window's geometry, which is then no user resize.
    bool programmatic_geometry() const { return _programmatic_geometry; }
    const QTimer *settings_save_timer() const { return _settings_save_timer; }
    bool taskbar_style_configured() const { return _taskbar_style_configured; }
    const QList<QShortcut *> &shortcuts() const { return _shortcuts; }
    // The frame's rectangle on the desktop, its border included. Its window is the same, except
    // where the frame is filled on the screen itself and reaches past the screens: the window
    // is then only the part of it they can show.
    QRect frame_rect() const;
    // The bar; none before create_control_bar.
    ControlPanel *panel() const { return _panel; }

    // What the tests put in the platform's place. The grabber of every capture, e.g. one that
    // fails; the clock of the file names, to make same-second names certain.
    void set_screen_grabber(std::unique_ptr<ScreenGrabber> grabber);
    void set_clock(std::function<QDateTime()> clock);
    // Whether a compositor runs; its set_active stands in for the window system's word.
    CompositorWatch *compositor_watch() const { return _compositor; }
    // The picture of the desktop that the interior shows where no compositor blends.
    DesktopBackdrop *desktop_backdrop() const { return _backdrop.get(); }
    // The first show gives the frame its taskbar style once; the Windows tests give it again,
    // from a style of their own.
    void reapply_windows_taskbar_style();

signals:
    // Emitted when a capture has ended, after the notification was shown.
    void capture_finished(bool ok, const QString &message);

protected:
    QPaintEngine *paintEngine() const override;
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

    void _create_shortcuts();
    // Whether the window may be a part of the frame.
    bool _clips_window() const;
    // Every move and resize of the frame: the window takes the part of it that it needs.
    void _set_frame_rect(const QRect &frame);
    void _move_frame(QPoint top_left);
    void _resize_frame(QSize size);
    // The window made anew, or the screens changed: the frame stays where it is.
    void _fit_window_to_frame(const QRect &frame);
    void _resize_window();
    // Shows the capture size, the mode and the folder on the bar, once it exists: after every
    // change of any of them.
    void _show_values();
    // The bar's custom item: the size stays, only the mode changes, and is written at once.
    void _choose_custom_mode();
    // Gives the frame its own taskbar button on Windows, at the first show where that works.
    void _configure_windows_taskbar_style();
    QScreen *_capture_screen() const;
    // After the program moved, resized or showed window (the frame or the bar): where the
    // window system ignores Qt's place, the placer puts it there.
    void _place(QWidget *window);
    // Raises the bar over the frame, where a window manager raised the frame.
    void _keep_bar_above();

    void _read_settings();
    void _save_settings();
    // The frame's place for the store: where the window system holds it.
    QPoint _position_to_store() const;
    QRect _virtual_geometry() const;
    void _restore_position();
    // Whether the window system, not the user, put the frame where this move event says: a
    // window manager's place for a frame larger than its screen, on a platform where every
    // move of the user's is the program's own.
    bool _imposed_move(const QMoveEvent *event) const;
    bool _larger_than_screen() const;

    // A capture, in the order it runs: the trigger asks where the frame is and hides the
    // windows, after the wait the rectangle is taken from that answer and the capture unit grabs
    // and saves or copies, the windows come back and the bar tells the outcome.
    void _start_capture(CaptureTarget target);
    // The windows as the trigger found them, before it hid them.
    struct ShownWindows
    {
        QPoint asked_at; // where Qt held the frame's window
        QPoint window_offset;
        QSize frame_size;
        QRect bar; // the bar's place, null without one
    };
    // After the wait: the interior's rectangle, from where the window system held the frame's
    // window at the trigger (position), and what the windows covered then.
    void _grab_where_shown(const std::optional<QPoint> &position, const ShownWindows &shown,
                           CaptureTarget target, QDeadlineTimer limit);
    // Under a compositor the grab waits, until limit at most, for watched to be still.
    void _grab_when_still(const QRect &rect, const QRect &watched, CaptureTarget target,
                          QDeadlineTimer limit);
    // Saves or copies picture (taken already), or grabs rect itself where picture is null.
    void _perform_capture(const QRect &rect, CaptureTarget target, const GrabResult *picture);
    // The output folder for a file, or the clipboard.
    CaptureDestination _destination(CaptureTarget target) const;
    void _show_after_capture();
    void _show_in_front();
    void _report(const CaptureOutcome &outcome);
    // From the hide until the frame has the focus again, no key leaves the program.
    void _hold_keyboard();
    // The same in two steps: asked for at once, the answer read when the program would wait.
    void _ask_for_keyboard_hold();
    void _take_keyboard_hold_answer();
    // Once the frame has the focus again, or after a limit.
    void _return_keyboard_with_focus();
    void _return_keyboard();
    // The grabber of every capture, made on first use.
    ScreenGrabber *_screen_grabber();
    EdgeSet _hit_test_edges(QPoint position) const;
    void _update_resize_cursor(QPoint position);
    void _resize_from_global(QPoint global_position);
    // The end of every user resize, from the mouse or the keys: the window takes target and
    // the capture size follows it.
    void _apply_interactive_geometry(const QRect &target);
    // Arrow keys: moves by (dx, dy), or grows the right and bottom edges by them with resize.
    void _nudge(int dx, int dy, bool resize);

    // The part of the window that a screen shows, in the window's coordinates: all of it where
    // the window can't know its place.
    QRegion _on_screen_region() const;
    // The same with the window's top-left corner at top_left.
    QRegion _on_screen_region_at(QPoint top_left) const;

    bool _shows_backdrop() const;
    // Gives the frame's window an alpha channel only where a compositor blends it; call while
    // the frame is hidden.
    void _match_window_to_compositor();
    // A new picture, taken while neither window is on the screen.
    void _refresh_backdrop();
    // Call before one of the windows (the frame or the bar) moves, grows or shows at target.
    void _backdrop_before_cover(const QRect &target);
    void _compositor_changed(bool active);
    // For a compositor that starts or stops: hides both windows and gives the frame the window
    // that suits; returns the window that had the focus, which _show_windows gives it back.
    QPointer<QWidget> _hide_windows();
    void _show_windows(QWidget *was_active);

    SettingsStore _settings;
    int _capture_width = FIRST_RUN_CAPTURE_WIDTH;
    int _capture_height = FIRST_RUN_CAPTURE_HEIGHT;
    QString _output_folder;
    QString _size_mode;
    MouseGesture _gesture;
    // Where the window is a part of the frame: from the frame's top-left corner to the
    // window's, and the frame's size.
    QPoint _window_offset;
    QSize _frame_size;
    // The frame's place as the user chose it, which the store keeps; a window manager may hold
    // a frame larger than the screen elsewhere.
    QPoint _user_position;
    bool _capture_in_progress = false;
    bool _programmatic_geometry = true;
    bool _taskbar_style_configured = false;
    QTimer *_settings_save_timer = nullptr;
    // Made by create_control_bar: at construction, or after the first show.
    ControlPanel *_panel = nullptr;
    QList<QShortcut *> _shortcuts;
    // Without a compositing manager the interior shows a picture of the desktop behind it.
    CompositorWatch *_compositor = nullptr;
    std::unique_ptr<DesktopBackdrop> _backdrop;
    bool _backdrop_refresh_pending = false;
    std::unique_ptr<ScreenGrabber> _grabber;
    SettledGrab *_settle = nullptr;
    // A capture's save into the folder, begun while the windows are away.
    std::unique_ptr<PendingSave> _pending_save;
    bool _keyboard_held = false;
    bool _keyboard_hold_asked = false;
    QTimer *_keyboard_return_timer = nullptr;
    // Null where Qt's own moves hold.
    std::unique_ptr<WindowPlacer> _placer;
    // Where names' time stamps come from.
    std::function<QDateTime()> _clock = [] { return QDateTime::currentDateTime(); };
};
