#pragma once

#include <QByteArray>
#include <QPoint>
#include <QString>

#include <optional>

// An X11 window's container in sway's tree (the reply to GET_TREE): its id for commands, the
// place of its outer corner, and where in it the window's own pixels begin (below a title bar,
// inside a border). The tree holds where sway is putting each window, ahead of what XWayland
// reports while sway still waits for its clients to redraw.
struct SwayContainer
{
    qint64 id = 0;
    QPoint corner;
    QPoint content_offset;

    QPoint content_position() const { return corner + content_offset; }
};

std::optional<SwayContainer> find_sway_container(const QByteArray &tree, quint32 x11_window);

// Where sway holds the window's own pixels, asked over a connection of its own; nullopt where
// sway can't be reached or has no such window now (unmapped).
std::optional<QPoint> sway_window_position(const QString &socket_path, quint32 x11_window);
