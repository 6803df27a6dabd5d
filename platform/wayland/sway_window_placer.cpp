#include "sway_window_placer.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "platform_choice.h"
#include "x_server.h"

namespace {

// A command's reply: one result per command, each with "success".
bool succeeded(const std::optional<QByteArray> &reply)
{
    if (!reply)
        return false;
    const QJsonArray results = QJsonDocument::fromJson(*reply).array();
    for (const QJsonValue &result : results) {
        if (!result.toObject().value(QStringLiteral("success")).toBool())
            return false;
    }
    return !results.isEmpty();
}

} // namespace

SwayWindowPlacer::SwayWindowPlacer(xcb_connection_t *x11, const QString &socket_path)
    : _x11(x11), _commands(socket_path), _events(socket_path)
{
    QObject::connect(&_events, &SwayIpc::event_received, &_events,
                     [this](quint32 type, const QByteArray &payload) {
                         if (type == SwayIpc::WINDOW_EVENT)
                             _window_event(payload);
                     });
    _events.subscribe(R"(["window"])");
    if (const auto reply = _commands.request(SwayIpc::GET_CONFIG, QByteArray()))
        _minimum_size = minimum_size_in(
            QJsonDocument::fromJson(*reply).object().value(QStringLiteral("config")).toString());
}

QSize SwayWindowPlacer::minimum_size_in(const QString &configuration)
{
    // sway's own default, where nothing else is said.
    QSize minimum(75, 50);
    static const QRegularExpression setting(
        QStringLiteral(R"(^\s*floating_minimum_size\s+(-?\d+)\s*x\s*(-?\d+)\s*$)"),
        QRegularExpression::MultilineOption);
    for (const QRegularExpressionMatch &match : setting.globalMatch(configuration)) {
        // The last setting counts; 0 is sway's default, below 0 no minimum.
        const auto side = [](int value, int fallback) {
            return value == 0 ? fallback : std::max(value, 0);
        };
        minimum = QSize(side(match.captured(1).toInt(), 75), side(match.captured(2).toInt(), 50));
    }
    return minimum;
}

void SwayWindowPlacer::place(QWindow *window, QPoint position)
{
    if (!window)
        return;
    const auto x11_window = quint32(window->winId());
    _wanted.insert(x11_window, position);
    // sway centres the window again when it reads Qt's request for a new place or
    // size: the request must reach it before the command does. A round trip to the X server
    // sends it, and the server has passed it on to sway by its reply.
    std::free(xcb_get_input_focus_reply(_x11, xcb_get_input_focus(_x11), nullptr));
    _move_to_wanted(x11_window);
}

std::optional<SwayContainer> SwayWindowPlacer::_container(quint32 x11_window)
{
    if (const auto known = _containers.constFind(x11_window); known != _containers.constEnd())
        return *known;
    const auto tree = _commands.request(SwayIpc::GET_TREE, QByteArray());
    if (!tree)
        return std::nullopt;
    const auto container = find_sway_container(*tree, x11_window);
    if (container)
        _containers.insert(x11_window, *container);
    return container;
}

bool SwayWindowPlacer::_move_to_wanted(quint32 x11_window)
{
    const QPoint wanted = _wanted.value(x11_window);
    // A container kept from before may be gone (the window was unmapped): once more from the
    // tree then.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto container = _container(x11_window);
        if (!container)
            return false;
        const QPoint corner = wanted - container->content_offset;
        const QString command = QStringLiteral("[con_id=%1] move absolute position %2 %3")
                                    .arg(container->id)
                                    .arg(corner.x())
                                    .arg(corner.y());
        if (succeeded(_commands.request(SwayIpc::RUN_COMMAND, command.toUtf8())))
            return true;
        _containers.remove(x11_window);
    }
    return false;
}

void SwayWindowPlacer::_window_event(const QByteArray &payload)
{
    const QJsonObject event = QJsonDocument::fromJson(payload).object();
    const QString change = event.value(QStringLiteral("change")).toString();
    const QJsonObject container = event.value(QStringLiteral("container")).toObject();
    const auto x11_window = quint32(container.value(QStringLiteral("window")).toInteger());
    if (change == QLatin1String("close")) {
        _containers.remove(x11_window);
    } else if (change == QLatin1String("new") && _wanted.contains(x11_window)) {
        // sway sends this while it maps the window, before it centres it; the command is read
        // once the mapping is done.
        _containers.remove(x11_window);
        _move_to_wanted(x11_window);
    }
}

std::unique_ptr<WindowPlacer> create_window_placer()
{
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!places_windows_through_sway(QGuiApplication::platformName(), toolkit_x_server(),
                                     environment))
        return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return nullptr;
    auto placer = std::make_unique<SwayWindowPlacer>(x11->connection(),
                                                     environment.value(QStringLiteral("SWAYSOCK")));
    if (!placer->connected())
        return nullptr;
    return placer;
}
