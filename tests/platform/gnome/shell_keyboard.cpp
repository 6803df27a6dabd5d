/*
 * Types keys by blocking D-Bus calls to the compositor. start() creates a session, keeps its
 * object path in _session and starts it; press() sends its events to that path, so start() has to
 * succeed first. Anything but a normal reply, such as a D-Bus error, counts as failure.
 */
#include "shell_keyboard.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>

namespace {

const QString SERVICE = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
const QString SESSION_INTERFACE = SERVICE + QStringLiteral(".Session");

bool succeeded(const QDBusMessage &reply)
{
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace

bool ShellKeyboard::start()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QDBusMessage created = bus.call(
        QDBusMessage::createMethodCall(SERVICE, QStringLiteral("/org/gnome/Mutter/RemoteDesktop"),
                                       SERVICE, QStringLiteral("CreateSession")));
    if (!succeeded(created))
        return false;
    _session = created.arguments().value(0).value<QDBusObjectPath>().path();
    return succeeded(bus.call(QDBusMessage::createMethodCall(SERVICE, _session, SESSION_INTERFACE,
                                                             QStringLiteral("Start"))));
}

bool ShellKeyboard::press(uint keysym)
{
    // Down is sent before up, each as its own call. If the down event fails, the release is not
    // sent.
    for (const bool down : {true, false}) {
        QDBusMessage key = QDBusMessage::createMethodCall(SERVICE, _session, SESSION_INTERFACE,
                                                          QStringLiteral("NotifyKeyboardKeysym"));
        key << keysym << down;
        if (!succeeded(QDBusConnection::sessionBus().call(key)))
            return false;
    }
    return true;
}
