#include "x_tools.h"

#include <QMap>
#include <QProcess>
#include <QTest>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>

bool xdotool(const QStringList &arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

bool pointer_to(QPoint global)
{
    return xdotool(
        {QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())});
}

bool window_manager_running()
{
    QProcess process;
    process.start(QStringLiteral("xprop"),
                  {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
    return process.waitForFinished(5000) && process.readAllStandardOutput().contains("window id");
}

namespace {

// Whether a window manager takes a new window: it gives every window it manages the ICCCM's
// WM_STATE. Its mark on the root comes early in its start, and openbox drops a window's request
// to be mapped that comes before it is ready: the probe asks again until it is taken.
bool manages_new_window()
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const QByteArray name = QByteArrayLiteral("WM_STATE");
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.constData()),
        nullptr);
    const xcb_atom_t wm_state = atom ? atom->atom : XCB_NONE;
    std::free(atom);
    const xcb_window_t probe = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, probe, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    const bool managed = QTest::qWaitFor(
        [&] {
            xcb_map_window(connection, probe);
            xcb_get_property_reply_t *state = xcb_get_property_reply(
                connection, xcb_get_property(connection, 0, probe, wm_state, wm_state, 0, 2),
                nullptr);
            const bool has_state = state && state->value_len > 0;
            std::free(state);
            return has_state;
        },
        10000);
    xcb_destroy_window(connection, probe);
    xcb_disconnect(connection);
    return managed;
}

} // namespace

bool start_openbox(QProcess *process)
{
    process->start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    return process->waitForStarted() && QTest::qWaitFor(window_manager_running, 10000) &&
           manages_new_window();
}

QRect x_geometry(const QWidget *window)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"),
                  {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"),
                   QString::number(window->winId())});
    if (!process.waitForFinished(5000) || process.exitCode() != 0)
        return QRect();
    QMap<QString, int> values;
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split('=');
        if (parts.size() == 2)
            values.insert(QString::fromLatin1(parts.at(0)), parts.at(1).toInt());
    }
    return QRect(values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")),
                 values.value(QStringLiteral("WIDTH")), values.value(QStringLiteral("HEIGHT")));
}
