#include "screen_grabber_backends.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>
#include <QTimer>
#include <QUrl>

#include <atomic>

#include "portal_picture.h"

namespace {

// Tokens are unique for the whole process: some back ends keep a request's object after it
// ended and refuse a second request on the same path.
std::atomic<int> requests = 0;

const QString PORTAL_SERVICE = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PORTAL_PATH = QStringLiteral("/org/freedesktop/portal/desktop");
const QString SCREENSHOT_INTERFACE = QStringLiteral("org.freedesktop.portal.Screenshot");
const QString REQUEST_INTERFACE = QStringLiteral("org.freedesktop.portal.Request");
// The whole request, call and answer; a portal that takes longer is taken to be stuck.
constexpr int PORTAL_TIMEOUT_MS = 5000;

// Receives the request's Response signal; QtDBus delivers signals to named slots only.
class ResponseReceiver : public QObject
{
    Q_OBJECT

public:
    bool answered = false;
    uint code = 0;
    QVariantMap results;

signals:
    void received();

public slots:
    void on_response(uint response, const QVariantMap &response_results)
    {
        answered = true;
        code = response;
        results = response_results;
        emit received();
    }
};

class PortalScreenGrabber : public ScreenGrabber
{
public:
    GrabResult grab(const QRect &box) override;

private:
    // Asks for the picture; its file's path, or empty with the failure.
    QString _request_picture(GrabFailure *failure);
};

GrabFailure timed_out()
{
    return {.cause = GrabFailure::Cause::PortalTimedOut, .number = PORTAL_TIMEOUT_MS / 1000};
}

GrabFailure call_failure(const QDBusError &error)
{
    const QDBusError::ErrorType type = error.type();
    if (type == QDBusError::ServiceUnknown)
        return {GrabFailure::Cause::NoPortal, PORTAL_SERVICE};
    if (type == QDBusError::UnknownInterface || type == QDBusError::UnknownMethod ||
        type == QDBusError::UnknownObject)
        return {GrabFailure::Cause::PortalLacksScreenshot, SCREENSHOT_INTERFACE};
    if (type == QDBusError::NoReply || type == QDBusError::Timeout)
        return timed_out();
    return {.cause = GrabFailure::Cause::PortalError, .detail = error.message()};
}

GrabFailure response_failure(uint code)
{
    if (code == 1)
        return {GrabFailure::Cause::PortalRefused};
    if (code == 2)
        return {GrabFailure::Cause::PortalCancelled};
    return {.cause = GrabFailure::Cause::PortalResponse, .number = code};
}

// The request object's path is fixed by our unique bus name and the token, so the signal can
// be subscribed to before the call: the answer may come before the call's reply.
QString request_path(const QDBusConnection &bus, const QString &token)
{
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return PORTAL_PATH + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
}

QString PortalScreenGrabber::_request_picture(GrabFailure *failure)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        *failure = {GrabFailure::Cause::NoSessionBus};
        return QString();
    }
    const QString token =
        QStringLiteral("quendrix_%1_%2").arg(QCoreApplication::applicationPid()).arg(++requests);
    QString handle = request_path(bus, token);
    ResponseReceiver receiver;
    const auto subscribe = [&](const QString &path, bool on) {
        if (on)
            bus.connect(PORTAL_SERVICE, path, REQUEST_INTERFACE, QStringLiteral("Response"),
                        &receiver, SLOT(on_response(uint, QVariantMap)));
        else
            bus.disconnect(PORTAL_SERVICE, path, REQUEST_INTERFACE, QStringLiteral("Response"),
                           &receiver, SLOT(on_response(uint, QVariantMap)));
    };
    subscribe(handle, true);

    QDBusMessage call = QDBusMessage::createMethodCall(
        PORTAL_SERVICE, PORTAL_PATH, SCREENSHOT_INTERFACE, QStringLiteral("Screenshot"));
    call << QString()
         << QVariantMap{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("interactive"), false}};
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&receiver, &ResponseReceiver::received, &loop, &QEventLoop::quit);
    QDBusPendingCallWatcher watcher(bus.asyncCall(call, PORTAL_TIMEOUT_MS));
    GrabFailure call_error;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, [&] {
        QDBusPendingReply<QDBusObjectPath> reply = watcher;
        if (reply.isError()) {
            call_error = call_failure(reply.error());
            loop.quit();
            return;
        }
        // Portals older than the handle_token convention answer on another path.
        const QString returned = reply.value().path();
        if (!returned.isEmpty() && returned != handle && !receiver.answered) {
            subscribe(handle, false);
            handle = returned;
            subscribe(handle, true);
        }
    });
    deadline.start(PORTAL_TIMEOUT_MS);
    // The frame is hidden meanwhile; input waits, timers and painting go on.
    if (!receiver.answered)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    subscribe(handle, false);

    if (call_error.failed()) {
        *failure = call_error;
        return QString();
    }
    if (!receiver.answered) {
        // Withdraw the request, so that a late answer writes no picture nobody removes.
        bus.call(QDBusMessage::createMethodCall(PORTAL_SERVICE, handle, REQUEST_INTERFACE,
                                                QStringLiteral("Close")),
                 QDBus::NoBlock);
        *failure = timed_out();
        return QString();
    }
    if (receiver.code != 0) {
        *failure = response_failure(receiver.code);
        return QString();
    }
    const QUrl uri(receiver.results.value(QStringLiteral("uri")).toString());
    if (!uri.isLocalFile()) {
        *failure = {GrabFailure::Cause::PortalGaveNoFile};
        return QString();
    }
    return uri.toLocalFile();
}

GrabResult PortalScreenGrabber::grab(const QRect &box)
{
    const QDateTime request_start = QDateTime::currentDateTime();
    GrabFailure failure;
    const QString path = _request_picture(&failure);
    if (path.isEmpty())
        return {QImage(), failure};

    QImageReader reader(path);
    // The picture of a large scaled desktop passes Qt's default limit of 256 MiB.
    reader.setAllocationLimit(0);
    const QImage picture = reader.read();
    if (is_disposable_portal_file(path, request_start))
        QFile::remove(path);
    if (picture.isNull())
        return {QImage(), {GrabFailure::Cause::PortalFileUnreadable, path, reader.errorString()}};

    return cut_portal_picture(picture, screen_geometries(), box);
}

} // namespace

std::unique_ptr<ScreenGrabber> create_portal_grabber()
{
    return std::make_unique<PortalScreenGrabber>();
}

#include "screen_grabber_portal.moc"
