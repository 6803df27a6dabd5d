#include "instance_key.h"

#include <QDir>

namespace {

// DISPLAY is [unix/][host]:number[.screen]: the screen is a part of the same server, and
// "unix/" or "unix:" name the local server that ":n" names.
QString x11_server(QString display)
{
    display = display.trimmed();
    if (display.startsWith(QLatin1String("unix/")))
        display.remove(0, 5);
    const qsizetype colon = display.lastIndexOf(QLatin1Char(':'));
    if (colon < 0 || colon + 1 >= display.size())
        return QString();
    QString host = display.left(colon);
    if (host == QLatin1String("unix"))
        host.clear();
    bool numeric = false;
    const int value = display.mid(colon + 1).section(QLatin1Char('.'), 0, 0).toInt(&numeric);
    if (!numeric || value < 0)
        return QString();
    return host + QLatin1Char(':') + QString::number(value);
}

// The compositor's socket, as the Wayland client library finds it: WAYLAND_DISPLAY (by
// default "wayland-0") in XDG_RUNTIME_DIR unless it is a path of its own.
QString wayland_socket(const QProcessEnvironment &environment)
{
    QString name = environment.value(QStringLiteral("WAYLAND_DISPLAY"));
    if (name.isEmpty())
        name = QStringLiteral("wayland-0");
    if (QDir::isAbsolutePath(name))
        return QDir::cleanPath(name);
    const QString runtime = environment.value(QStringLiteral("XDG_RUNTIME_DIR"));
    return runtime.isEmpty() ? name : QDir::cleanPath(QDir(runtime).filePath(name));
}

// The X server that the xcb platform connects to: its -display option, else DISPLAY.
QString x11_display(const QProcessEnvironment &environment, const QStringList &arguments)
{
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("-display") ||
            arguments.at(i) == QLatin1String("--display"))
            return arguments.at(i + 1);
    }
    return environment.value(QStringLiteral("DISPLAY"));
}

} // namespace

QString instance_key(const QString &platform_name, const QProcessEnvironment &environment,
                     const QStringList &arguments)
{
    if (platform_name == QLatin1String("xcb")) {
        const QString server = x11_server(x11_display(environment, arguments));
        return server.isEmpty() ? QString() : QStringLiteral("x11 ") + server;
    }
    if (platform_name == QLatin1String("wayland") ||
        platform_name.startsWith(QLatin1String("wayland-")))
        return QStringLiteral("wayland ") + wayland_socket(environment);
    if (platform_name == QLatin1String("windows"))
        return QStringLiteral("windows");
    return QString();
}
