#include "capture_frame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMoveEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QScopedValueRollback>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>
#include <QTimer>

#include "app_constants.h"
#include "compositor_watch.h"
#include "control_panel.h"
#include "desktop_backdrop.h"
#include "frame_geometry.h"
#include "keyboard_hold.h"
#include "native_fill.h"
#include "pending_save.h"
#include "platform_choice.h"
#include "popup_key_guard.h"
#include "screen_grabber.h"
#include "settled_grab.h"
#include "style_sheet.h"
#include "win32_layer.h"
#include "window_placer.h"
#include "x_server.h"

CaptureFrame::CaptureFrame(BarCreation bar) : QWidget(nullptr), _placer(create_window_placer())
{
    _read_settings();

    _settings_save_timer = new QTimer(this);
    _settings_save_timer->setSingleShot(true);
    _settings_save_timer->setInterval(SETTINGS_SAVE_DELAY_MS);
    connect(_settings_save_timer, &QTimer::timeout, this, &CaptureFrame::_save_settings);

    _settle = new SettledGrab(this);
    _keyboard_return_timer = new QTimer(this);
    _keyboard_return_timer->setSingleShot(true);
    _keyboard_return_timer->setInterval(KEYBOARD_RETURN_LIMIT_MS);
    connect(_keyboard_return_timer, &QTimer::timeout, this, &CaptureFrame::_return_keyboard);

    _backdrop = std::make_unique<DesktopBackdrop>();
    // Grabs of pieces as the windows move, and a first one at the start, which a segment of the
    // frame's size would slow by its pages.
    _backdrop->set_grabber(create_screen_grabber(GrabberUse::Few));
    _compositor = new CompositorWatch(this);
    connect(_compositor, &CompositorWatch::active_changed, this,
            &CaptureFrame::_compositor_changed);

    setWindowTitle(QStringLiteral("Quendrix"));
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                   frame_window_type(QGuiApplication::platformName(), toolkit_x_server()));
    _match_window_to_compositor();
    setMouseTracking(true);
    setMinimumSize(MIN_OUTER_SIZE, MIN_OUTER_SIZE);
    setMaximumSize(MAX_OUTER_SIZE, MAX_OUTER_SIZE);
    // The frame takes the keyboard focus so that its own keys reach it after start and capture.
    setFocusPolicy(Qt::StrongFocus);

    // Only what a screen shows is painted: a screen that comes or changes may show more.
    const auto follow_screen = [this](QScreen *screen) {
        connect(screen, &QScreen::geometryChanged, this, [this] {
            _fit_window_to_frame(frame_rect());
            update(_on_screen_region());
        });
        _fit_window_to_frame(frame_rect());
        update(_on_screen_region());
    };
    for (QScreen *screen : QGuiApplication::screens())
        follow_screen(screen);
    connect(qGuiApp, &QGuiApplication::screenAdded, this, follow_screen);

    _create_shortcuts();
    _resize_window();
    _restore_position();
    if (bar == BarCreation::WithFrame)
        create_control_bar();
    _programmatic_geometry = false;
}

void CaptureFrame::create_control_bar()
{
    if (_panel)
        return;
    const QScopedValueRollback guard(_programmatic_geometry, true);
    // The sheet before the bar's widgets: they are styled once, as they are made.
    setStyleSheet(QString::fromUtf8(STYLE_SHEET));
    _panel = new ControlPanel(this);
    _panel->setStyleSheet(styleSheet());
    // A bar smaller than the window system allows gets its minimum: it is placed by that size.
    if (_placer)
        _panel->setMinimumSize(_panel->minimumSize().expandedTo(_placer->minimum_size()));
    // Every request of the bar's, in one place: the bar changes the frame only through these.
    connect(_panel, &ControlPanel::size_chosen, this, &CaptureFrame::set_capture_size);
    connect(_panel, &ControlPanel::custom_item_chosen, this, &CaptureFrame::_choose_custom_mode);
    connect(_panel, &ControlPanel::swap_requested, this, &CaptureFrame::swap_size);
    connect(_panel, &ControlPanel::capture_requested, this, &CaptureFrame::capture);
    connect(_panel, &ControlPanel::folder_requested, this, &CaptureFrame::choose_folder);
    connect(_panel, &ControlPanel::placement_needed, this, &CaptureFrame::position_control_bar);
    connect(_panel, &ControlPanel::resizing, this, [this](const QSize &size) {
        if (_panel->isVisible())
            _backdrop_before_cover(QRect(_panel->frameGeometry().topLeft(), size));
    });
    // Queued: the bar's close handler is still running when it asks.
    connect(_panel, &ControlPanel::close_requested, this, &QWidget::close, Qt::QueuedConnection);
    _show_values();
    position_control_bar();
    // Made after the frame's first show: the bar comes up as that show would have brought it.
    if (isVisible()) {
        _panel->show();
        position_control_bar();
        _panel->raise();
    }
}

CaptureFrame::~CaptureFrame()
{
    // Also where the program ends during a capture.
    _return_keyboard();
}

void CaptureFrame::_create_shortcuts()
{
    const auto add = [this](Qt::Key key, auto slot) {
        auto *shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::ApplicationShortcut);
        connect(shortcut, &QShortcut::activated, this, slot);
        _shortcuts.append(shortcut);
    };
    add(Qt::Key_Return, &CaptureFrame::capture);
    add(Qt::Key_Enter, &CaptureFrame::capture);
    add(Qt::Key_Escape, &QApplication::quit);
    qApp->installEventFilter(new PopupKeyGuard(this));
}

void CaptureFrame::_resize_window()
{
    const QScopedValueRollback guard(_programmatic_geometry, true);
    const QSize outer(_capture_width + BORDERS, _capture_height + BORDERS);
    _backdrop_before_cover(QRect(pos() - _window_offset, outer));
    _resize_frame(outer);
}

void CaptureFrame::set_capture_size(int width, int height, const QString &mode)
{
    _capture_width = frame_geometry::clamp_capture_size(width);
    _capture_height = frame_geometry::clamp_capture_size(height);
    _size_mode = mode;
    _resize_window();
    _show_values();
    position_control_bar();
    _save_settings();
    update();
}

void CaptureFrame::set_output_folder(const QString &folder)
{
    _output_folder = QDir::fromNativeSeparators(folder);
    _show_values();
    _save_settings();
}

void CaptureFrame::_show_values()
{
    if (_panel)
        _panel->update_values(_capture_width, _capture_height, _output_folder, _size_mode);
}

void CaptureFrame::_choose_custom_mode()
{
    _size_mode = SIZE_MODE_CUSTOM;
    _save_settings();
}

void CaptureFrame::swap_size()
{
    set_capture_size(_capture_height, _capture_width, SIZE_MODE_CUSTOM);
}

void CaptureFrame::bring_to_front()
{
    if (_capture_in_progress)
        return;
    // The windows are off the screen for a moment while the desktop behind them is taken: they
    // come back first.
    if (_backdrop_refresh_pending) {
        QTimer::singleShot(CAPTURE_DELAY_MS, this, &CaptureFrame::bring_to_front);
        return;
    }
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    _show_in_front();
}

void CaptureFrame::_show_in_front()
{
    show();
    if (_panel)
        _panel->show();
    position_control_bar();
    raise();
    if (_panel)
        _panel->raise();
    activateWindow();
}

QRegion CaptureFrame::_on_screen_region() const
{
    return _on_screen_region_at(geometry().topLeft());
}

QRegion CaptureFrame::_on_screen_region_at(QPoint top_left) const
{
    if (!knows_window_position(QGuiApplication::platformName()))
        return rect();
    QRegion shown;
    for (const QRect &screen : screen_geometries())
        shown |= screen.translated(-top_left);
    return shown & rect();
}

QPaintEngine *CaptureFrame::paintEngine() const
{
    // Qt's painters paint into its own copy of the window; where the frame paints on the
    // screen itself it fills through the window system, and neither asks the widget for one.
    return nullptr;
}

void CaptureFrame::paintEvent(QPaintEvent *event)
{
    // The largest frame has a gigabyte of pixels, and a screen shows a few of them.
    const QRegion painted = event->region() & _on_screen_region();
    // Alpha 1, not 0: a fully transparent interior would let the mouse through, and the frame
    // is dragged by its interior. Without a compositor nothing blends it with the desktop, so
    // the frame paints the desktop's picture itself.
    const QRect frame(-_window_offset, frame_rect().size());
    const QRect interior = frame.adjusted(BORDER_WIDTH, BORDER_WIDTH, -BORDER_WIDTH, -BORDER_WIDTH);
    const QColor see_through(0, 0, 0, 1);
    const QColor red(QStringLiteral("#ff2d2d"));
    // Straight to the screen (see _match_window_to_compositor); a render into an image still
    // comes through a painter.
    if (testAttribute(Qt::WA_PaintOnScreen) && !redirected(nullptr) && !sharedPainter()) {
        fill_natively(windowHandle(), painted & interior, see_through);
        fill_natively(windowHandle(), painted - interior, red);
        return;
    }

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setClipRegion(painted);
    if (_shows_backdrop()) {
        _backdrop->paint(&painter, interior, interior.translated(geometry().topLeft()));
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(see_through);
        painter.drawRect(interior);
    }

    // The miter join paints the outermost corner pixels that the default bevel join leaves out.
    QPen pen(red, BORDER_WIDTH);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const int inset = BORDER_WIDTH / 2;
    painter.drawRect(frame.adjusted(inset, inset, -inset - 1, -inset - 1));
}

void CaptureFrame::changeEvent(QEvent *event)
{
    // A window manager that raises the frame as it activates it would put it over the bar
    // wherever the two overlap: the bar goes back on top. Back from a capture, the frame has
    // the keys again: the keyboard is let go.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        _keep_bar_above();
        if (!_capture_in_progress)
            _return_keyboard();
    }
    QWidget::changeEvent(event);
}

void CaptureFrame::_keep_bar_above()
{
    if (_panel && _panel->isVisible())
        _panel->raise();
}

void CaptureFrame::showEvent(QShowEvent *event)
{
    // Before the bar is shown: at start and after a capture neither window is on the screen.
    if (!event->spontaneous())
        _refresh_backdrop();
    if (_panel) {
        _panel->show();
        position_control_bar();
        _panel->raise();
    }
    QWidget::showEvent(event);
    _place(this);
    // The frame's own keys need the focus within its window whenever the window is activated.
    setFocus(Qt::ActiveWindowFocusReason);
    _configure_windows_taskbar_style();
}

void CaptureFrame::_configure_windows_taskbar_style()
{
    if (_taskbar_style_configured)
        return;
    if (win32::configure_taskbar_style(std::uintptr_t(winId())))
        _taskbar_style_configured = true;
}

void CaptureFrame::reapply_windows_taskbar_style()
{
    _taskbar_style_configured = false;
    _configure_windows_taskbar_style();
}

void CaptureFrame::closeEvent(QCloseEvent *event)
{
    _save_settings();
    if (_panel)
        _panel->close();
    QWidget::closeEvent(event);
}

QScreen *CaptureFrame::_capture_screen() const
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screens.isEmpty())
        return QGuiApplication::primaryScreen();
    return screens.at(frame_geometry::capture_screen_index(frame_rect(), screen_geometries()));
}

void CaptureFrame::position_control_bar()
{
    if (!_panel)
        return;
    const QScreen *screen = _capture_screen();
    if (!screen)
        return;
    _panel->fit_notification(screen->availableGeometry().width());
    _panel->take_preferred_size();
    const QPoint place = frame_geometry::control_bar_position(frame_rect(), _panel->size(),
                                                              screen->availableGeometry());
    _backdrop_before_cover(QRect(place, _panel->frameGeometry().size()));
    _panel->move(place);
    // Also unmoved: the bar's new size alone makes sway centre it.
    _place(_panel);
}

void CaptureFrame::_place(QWidget *window)
{
    if (_placer && window->isVisible())
        _placer->place(window->windowHandle(), window->geometry().topLeft());
}

void CaptureFrame::moveEvent(QMoveEvent *event)
{
    // The program's own moves; the window system's are where the window already is.
    if (!event->spontaneous())
        _place(this);
    position_control_bar();
    if (!_programmatic_geometry) {
        if (!_imposed_move(event))
            _user_position = pos() - _window_offset;
        _settings_save_timer->start();
    }
    // The picture stays where the desktop is; the interior shows another part of it now.
    // Otherwise only what no screen showed before lacks its paint.
    const QRegion shown = _on_screen_region();
    if (_shows_backdrop())
        update(shown);
    else
        update(shown - _on_screen_region_at(event->oldPos() + geometry().topLeft() - pos()));
    QWidget::moveEvent(event);
}

void CaptureFrame::resizeEvent(QResizeEvent *event)
{
    if (!event->spontaneous())
        _place(this);
    // Only the user's resizes change the capture size: a size the window system imposes (a
    // tile, a compositor's placement) is not one, unless the window system runs the user's
    // resizes itself (Windows' size loop).
    const bool users =
        !_programmatic_geometry &&
        (!event->spontaneous() || window_system_runs_user_resizes(QGuiApplication::platformName()));
    const int actual_width = std::max(MIN_CAPTURE_SIZE, frame_rect().width() - BORDERS);
    const int actual_height = std::max(MIN_CAPTURE_SIZE, frame_rect().height() - BORDERS);
    if (users && (actual_width != _capture_width || actual_height != _capture_height)) {
        _capture_width = actual_width;
        _capture_height = actual_height;
        _size_mode = SIZE_MODE_CUSTOM;
        _show_values();
        _settings_save_timer->start();
    }
    position_control_bar();
    QWidget::resizeEvent(event);
}
