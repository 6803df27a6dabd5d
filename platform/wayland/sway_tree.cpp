/*
 * Searches the JSON of sway's GET_TREE reply for the node of one X11 window and turns its
 * rectangles into positions, either from a reply the caller has or from one fetched here.
 */
#include "sway_tree.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "sway_ipc.h"

namespace {

std::optional<QJsonObject> find_node(const QJsonObject &node, quint32 x11_window)
{
    // A node without a window number reads as -1, which no 32-bit id equals once both are 64 bits
    // wide.
    if (node.value(QStringLiteral("window")).toInteger(-1) == qint64(x11_window))
        return node;
    for (const char *children : {"nodes", "floating_nodes"}) {
        for (const QJsonValue &child : node.value(QLatin1String(children)).toArray()) {
            if (auto found = find_node(child.toObject(), x11_window))
                return found;
        }
    }
    return std::nullopt;
}

QPoint corner_of(const QJsonObject &rect)
{
    return QPoint(rect.value(QStringLiteral("x")).toInt(), rect.value(QStringLiteral("y")).toInt());
}

} // namespace

std::optional<SwayContainer> find_sway_container(const QByteArray &tree, quint32 x11_window)
{
    const auto node = find_node(QJsonDocument::fromJson(tree).object(), x11_window);
    if (!node)
        return std::nullopt;
    // window_rect counts from the container's corner: a rect at (100, 50) with a window_rect at
    // (2, 25) puts the content at (102, 75).
    return SwayContainer{node->value(QStringLiteral("id")).toInteger(),
                         corner_of(node->value(QStringLiteral("rect")).toObject()),
                         corner_of(node->value(QStringLiteral("window_rect")).toObject())};
}

std::optional<QPoint> sway_window_position(const QString &socket_path, quint32 x11_window)
{
    SwayIpc sway(socket_path);
    const auto tree = sway.request(SwayIpc::GET_TREE, QByteArray());
    if (!tree)
        return std::nullopt;
    const auto container = find_sway_container(*tree, x11_window);
    if (!container)
        return std::nullopt;
    return container->content_position();
}
