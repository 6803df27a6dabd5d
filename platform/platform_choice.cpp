#include "platform_choice.h"

namespace {

bool is_wayland_session(const QProcessEnvironment &environment)
{
    return environment.value(QStringLiteral("XDG_SESSION_TYPE")) == QLatin1String("wayland") ||
           !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
}

} // namespace

QString preferred_qpa_platform(const QProcessEnvironment &environment)
{
    if (!environment.value(QStringLiteral("QT_QPA_PLATFORM")).isEmpty())
        return QString();
    if (is_wayland_session(environment) && !environment.value(QStringLiteral("DISPLAY")).isEmpty())
        return QStringLiteral("xcb");
    return QString();
}

GrabberKind preferred_grabber(const QString &platform_name, const QProcessEnvironment &environment)
{
    if (platform_name == QLatin1String("windows"))
        return GrabberKind::Windows;
    if (platform_name.startsWith(QLatin1String("wayland")))
        return GrabberKind::Wayland;
    if (platform_name == QLatin1String("xcb"))
        return is_wayland_session(environment) ? GrabberKind::Wayland : GrabberKind::X11;
    return GrabberKind::None;
}

bool grabs_without_toolkit_gui(const QProcessEnvironment &environment)
{
    const QString platform = environment.value(QStringLiteral("QT_QPA_PLATFORM"));
    return (platform.isEmpty() || platform == QLatin1String("xcb")) &&
           !is_wayland_session(environment);
}

Qt::WindowType frame_window_type(const QString &platform_name,
                                 const QProcessEnvironment &environment)
{
    if (platform_name == QLatin1String("xcb") && is_wayland_session(environment))
        return Qt::Dialog;
    return Qt::Window;
}
