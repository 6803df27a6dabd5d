#pragma once

#include <QHash>
#include <QPoint>

#include <optional>

#include "sway_ipc.h"
#include "sway_tree.h"
#include "window_placer.h"

struct xcb_connection_t;

// Places the program's X11 windows through sway's IPC. sway centres a floating X11 window when
// it maps it and again whenever the window asks for a new place or size, and takes no place
// from the window itself; its command "move absolute position" does place it. Each window is
// found in sway's tree by its X11 id; sway's "new" window event says when one is mapped again
// (after a capture's hide and show), and it goes back to its place then.
class SwayWindowPlacer : public WindowPlacer
{
public:
    SwayWindowPlacer(xcb_connection_t *x11, const QString &socket_path);

    // Whether both connections to sway are open.
    bool connected() const { return _commands.connected() && _events.connected(); }
    void place(QWindow *window, QPoint position) override;
    // sway's floating_minimum_size, read from its configuration once.
    QSize minimum_size() const override { return _minimum_size; }

    // The floating_minimum_size that a configuration's text sets (75 × 50 unless it says
    // otherwise; -1 for none, 0 for sway's default).
    static QSize minimum_size_in(const QString &configuration);

private:
    std::optional<SwayContainer> _container(quint32 x11_window);
    // Puts the window where it is wanted; false where sway has no such container now.
    bool _move_to_wanted(quint32 x11_window);
    void _window_event(const QByteArray &payload);

    xcb_connection_t *_x11;
    SwayIpc _commands;
    SwayIpc _events;
    QHash<quint32, QPoint> _wanted;
    QHash<quint32, SwayContainer> _containers;
    QSize _minimum_size;
};
