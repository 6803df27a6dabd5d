/*
 * Turns environment variables, Qt's platform name and the kind of X server reached into decisions,
 * keeping no state and asking the window system nothing. The functions that take only the
 * environment can be called before Qt has loaded a platform plugin; the others need the name of
 * the one it loaded.
 */
#include "platform_choice.h"

namespace {

bool is_wayland_session(const QProcessEnvironment &environment)
{
    // Either sign is enough: a shell with WAYLAND_DISPLAY=wayland-0 but no XDG_SESSION_TYPE still
    // counts as Wayland.
    return environment.value(QStringLiteral("XDG_SESSION_TYPE")) == QLatin1String("wayland") ||
           !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
}

bool is_wayland_platform(const QString &platform_name)
{
    // A prefix, since Qt has more than one Wayland plugin name, such as wayland and wayland-egl.
    return platform_name.startsWith(QLatin1String("wayland"));
}

} // namespace

QString preferred_qpa_platform(const QProcessEnvironment &environment)
{
    // A variable that is set but empty counts as unset.
    if (!environment.value(QStringLiteral("QT_QPA_PLATFORM")).isEmpty())
        return QString();
    if (is_wayland_session(environment) && !environment.value(QStringLiteral("DISPLAY")).isEmpty())
        return QStringLiteral("xcb");
    return QString();
}

GrabberKind preferred_grabber(const QString &platform_name, XServer server)
{
    if (platform_name == QLatin1String("windows"))
        return GrabberKind::Windows;
    if (is_wayland_platform(platform_name))
        return GrabberKind::Wayland;
    if (platform_name == QLatin1String("xcb"))
        return server == XServer::XWayland ? GrabberKind::Wayland : GrabberKind::X11;
    return GrabberKind::None;
}

bool grabs_without_toolkit_gui(const QProcessEnvironment &environment)
{
    const QString platform = environment.value(QStringLiteral("QT_QPA_PLATFORM"));
    // Unset and "xcb" go on to the session test; "offscreen", or a list such as "xcb;wayland",
    // ends here.
    if (!platform.isEmpty() && platform != QLatin1String("xcb"))
        return false;
    return !is_wayland_session(environment) ||
           !environment.value(QStringLiteral("DISPLAY")).isEmpty();
}

Qt::WindowType frame_window_type(const QString &platform_name, XServer server)
{
    if (platform_name == QLatin1String("xcb") && server == XServer::XWayland)
        return Qt::Dialog;
    return Qt::Window;
}

bool places_windows_through_sway(const QString &platform_name, XServer server,
                                 const QProcessEnvironment &environment)
{
    return platform_name == QLatin1String("xcb") && server == XServer::XWayland &&
           !environment.value(QStringLiteral("SWAYSOCK")).isEmpty();
}

bool window_system_runs_user_resizes(const QString &platform_name)
{
    return platform_name == QLatin1String("windows");
}

bool knows_window_position(const QString &platform_name)
{
    return !is_wayland_platform(platform_name);
}
