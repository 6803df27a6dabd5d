/*
 * Listens for a portal request's Response signal, keeps the first answer and announces it through
 * received(). A response nobody waits for any more can be handed to remove_late_picture, which
 * keeps it alive until the answer comes and then has its file removed.
 */
#include "portal_response.h"

#include <QCoreApplication>
#include <QUrl>

#include "portal_file.h"

namespace {

const QString PORTAL_SERVICE = QStringLiteral("org.freedesktop.portal.Desktop");
const QString REQUEST_INTERFACE = QStringLiteral("org.freedesktop.portal.Request");
const QString RESPONSE = QStringLiteral("Response");

} // namespace

PortalResponse::PortalResponse(const QDBusConnection &bus, const QString &handle)
    : _bus(bus), _handle(handle)
{
    _subscribe(true);
}

PortalResponse::~PortalResponse()
{
    _subscribe(false);
}

void PortalResponse::follow(const QString &handle)
{
    if (handle.isEmpty() || handle == _handle || _answered)
        return;
    // Must run before _handle changes, since disconnecting needs the path that was connected.
    _subscribe(false);
    _handle = handle;
    _subscribe(true);
}

void PortalResponse::_on_response(uint code, const QVariantMap &results)
{
    if (_answered)
        return;
    // Stored before the signal goes out, as receivers read the answer through the getters.
    _answered = true;
    _code = code;
    _results = results;
    emit received();
}

void PortalResponse::_subscribe(bool on)
{
    if (on)
        _bus.connect(PORTAL_SERVICE, _handle, REQUEST_INTERFACE, RESPONSE, this,
                     SLOT(_on_response(uint, QVariantMap)));
    else
        _bus.disconnect(PORTAL_SERVICE, _handle, REQUEST_INTERFACE, RESPONSE, this,
                        SLOT(_on_response(uint, QVariantMap)));
}

void remove_late_picture(std::unique_ptr<PortalResponse> response, const QDateTime &request_start)
{
    PortalResponse *late = response.release();
    // Owned by the application from now on, so that it goes at the latest with it.
    late->setParent(QCoreApplication::instance());
    const auto settle = [late, request_start] {
        const QUrl uri(late->results().value(QStringLiteral("uri")).toString());
        if (late->code() == 0 && uri.isLocalFile())
            remove_portal_file(uri.toLocalFile(), request_start);
        // Deferred, because settle may be running inside a signal that late itself is emitting.
        late->deleteLater();
    };
    // An answer that is already in brings no further received(), so it is settled here.
    if (late->answered())
        settle();
    else
        QObject::connect(late, &PortalResponse::received, late, settle);
}
