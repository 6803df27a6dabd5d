#include "portal_permission.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QMap>
#include <QStringList>

namespace {

const QString STORE_SERVICE = QStringLiteral("org.freedesktop.impl.portal.PermissionStore");
const QString STORE_PATH = QStringLiteral("/org/freedesktop/impl/portal/PermissionStore");
// The portal's own table and entry for screenshots.
const QString TABLE = QStringLiteral("screenshot");
const QString ENTRY = QStringLiteral("screenshot");
// Programs outside a sandbox have no application id of their own there.
const QString UNSANDBOXED = QString();

} // namespace

QDBusPendingCall ask_screenshot_permission(const QDBusConnection &bus, int timeout_ms)
{
    QDBusMessage lookup = QDBusMessage::createMethodCall(STORE_SERVICE, STORE_PATH, STORE_SERVICE,
                                                         QStringLiteral("Lookup"));
    lookup << TABLE << ENTRY;
    return bus.asyncCall(lookup, timeout_ms);
}

ScreenshotPermission screenshot_permission(const QDBusMessage &reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return ScreenshotPermission::Unknown;
    const QVariant first = reply.arguments().constFirst();
    if (!first.canConvert<QDBusArgument>())
        return ScreenshotPermission::Unknown;
    const auto permissions = qdbus_cast<QMap<QString, QStringList>>(first);
    // "ask" (a question every time) and anything unknown leave the portal asking.
    const QString stored = permissions.value(UNSANDBOXED).value(0);
    if (stored == QLatin1String("yes"))
        return ScreenshotPermission::Granted;
    if (stored == QLatin1String("no"))
        return ScreenshotPermission::Denied;
    return ScreenshotPermission::Unknown;
}
