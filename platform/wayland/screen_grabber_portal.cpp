#include "screen_grabber_backends.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <functional>

#include "portal_file.h"
#include "portal_permission.h"
#include "portal_picture.h"
#include "portal_response.h"

namespace {

// Tokens are unique for the whole process: some back ends keep a request's object after it
// ended and refuse a second request on the same path.
std::atomic<int> requests = 0;

const QString PORTAL_SERVICE = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PORTAL_PATH = QStringLiteral("/org/freedesktop/portal/desktop");
const QString SCREENSHOT_INTERFACE = QStringLiteral("org.freedesktop.portal.Screenshot");
// The call's reply, and an answer that needs nobody's word; a portal that takes longer is
// taken to be stuck.
constexpr int PORTAL_TIMEOUT_MS = 5000;
// The answer while the desktop may be asking the user whether screenshots are allowed.
constexpr int QUESTION_TIMEOUT_MS = 60000;
constexpr int PERMISSION_TIMEOUT_MS = 2000;

class PortalScreenGrabber : public ScreenGrabber
{
public:
    GrabResult grab(const QRect &box) override;

private:
    // Asks for the picture; its file's path, or empty with the failure.
    QString _request_picture(const QDateTime &request_start, GrabFailure *failure);
};

GrabFailure call_failure(const QDBusError &error)
{
    const QDBusError::ErrorType type = error.type();
    if (type == QDBusError::ServiceUnknown)
        return {GrabFailure::Cause::NoPortal, PORTAL_SERVICE};
    if (type == QDBusError::UnknownInterface || type == QDBusError::UnknownMethod ||
        type == QDBusError::UnknownObject)
        return {GrabFailure::Cause::PortalLacksScreenshot, SCREENSHOT_INTERFACE};
    if (type == QDBusError::NoReply || type == QDBusError::Timeout)
        return {.cause = GrabFailure::Cause::PortalTimedOut, .number = PORTAL_TIMEOUT_MS / 1000};
    return {.cause = GrabFailure::Cause::PortalError, .detail = error.message()};
}

GrabFailure response_failure(uint code, ScreenshotPermission permission)
{
    // The portal ends a request with 2 both when the store says no (or the user just said no
    // to its question, which it then stores) and when it failed itself.
    if (code == 2 && permission == ScreenshotPermission::Denied)
        return {GrabFailure::Cause::PortalRefusedStored};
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

QString PortalScreenGrabber::_request_picture(const QDateTime &request_start, GrabFailure *failure)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        *failure = {GrabFailure::Cause::NoSessionBus};
        return QString();
    }
    const QString token =
        QStringLiteral("quendrix_%1_%2").arg(QCoreApplication::applicationPid()).arg(++requests);
    auto response = std::make_unique<PortalResponse>(bus, request_path(bus, token));

    QDBusMessage call = QDBusMessage::createMethodCall(
        PORTAL_SERVICE, PORTAL_PATH, SCREENSHOT_INTERFACE, QStringLiteral("Screenshot"));
    call << QString()
         << QVariantMap{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("interactive"), false}};
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(response.get(), &PortalResponse::received, &loop, &QEventLoop::quit);
    QElapsedTimer waited;
    waited.start();
    QDBusPendingCallWatcher watcher(bus.asyncCall(call, PORTAL_TIMEOUT_MS));
    bool accepted = false;
    GrabFailure call_error;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, [&] {
        QDBusPendingReply<QDBusObjectPath> reply = watcher;
        if (reply.isError()) {
            call_error = call_failure(reply.error());
            loop.quit();
            return;
        }
        accepted = true;
        response->follow(reply.value().path());
    });
    // The frame is hidden meanwhile; input waits, timers and painting go on.
    const auto wait = [&](qint64 until_ms, const std::function<bool()> &done) {
        while (!done() && !call_error.failed() && waited.elapsed() < until_ms) {
            deadline.start(int(until_ms - waited.elapsed()));
            // -1: the application is quitting, and no loop runs any more.
            if (loop.exec(QEventLoop::ExcludeUserInputEvents) < 0)
                break;
        }
        deadline.stop();
    };
    const auto answered = [&] { return response->answered(); };
    // While the request is open, its answer ends the look-up: nothing is left to decide.
    const auto permission = [&](bool until_answered) {
        ScreenshotPermission found = ScreenshotPermission::Unknown;
        bool looked_up = false;
        QDBusPendingCallWatcher lookup(ask_screenshot_permission(bus, PERMISSION_TIMEOUT_MS));
        QObject::connect(&lookup, &QDBusPendingCallWatcher::finished, &loop, [&] {
            found = screenshot_permission(lookup.reply());
            looked_up = true;
            loop.quit();
        });
        wait(waited.elapsed() + PERMISSION_TIMEOUT_MS,
             [&] { return looked_up || (until_answered && answered()); });
        return found;
    };

    wait(PORTAL_TIMEOUT_MS, answered);
    bool asked = false;
    if (!answered() && accepted && !call_error.failed()) {
        // The portal took the request and says nothing: unless screenshots are allowed, the
        // desktop may be asking the user, who needs time to read and answer.
        if (permission(true) != ScreenshotPermission::Granted) {
            asked = true;
            wait(QUESTION_TIMEOUT_MS, answered);
        }
    }

    // A call without a reply in time is a request given up on too: the portal may still act.
    if (call_error.failed() && call_error.cause != GrabFailure::Cause::PortalTimedOut) {
        *failure = call_error;
        return QString();
    }
    if (!answered()) {
        // Withdrawing the request would not stop every portal from writing its picture, only
        // from saying where: the answer is awaited still, and its picture removed.
        remove_late_picture(std::move(response), request_start);
        if (asked)
            *failure = {.cause = GrabFailure::Cause::PortalUnanswered,
                        .number = QUESTION_TIMEOUT_MS / 1000};
        else
            *failure = {.cause = GrabFailure::Cause::PortalTimedOut,
                        .number = PORTAL_TIMEOUT_MS / 1000};
        return QString();
    }
    if (response->code() != 0) {
        *failure = response_failure(response->code(), response->code() == 2
                                                          ? permission(false)
                                                          : ScreenshotPermission::Unknown);
        return QString();
    }
    const QUrl uri(response->results().value(QStringLiteral("uri")).toString());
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
    const QString path = _request_picture(request_start, &failure);
    if (path.isEmpty())
        return {QImage(), failure};

    QImageReader reader(path);
    // The picture of a large scaled desktop passes Qt's default limit of 256 MiB.
    reader.setAllocationLimit(0);
    const QImage picture = reader.read();
    remove_portal_file(path, request_start);
    if (picture.isNull())
        return {QImage(), {GrabFailure::Cause::PortalFileUnreadable, path, reader.errorString()}};

    return cut_portal_picture(picture, screen_geometries(), box);
}

} // namespace

std::unique_ptr<ScreenGrabber> create_portal_grabber()
{
    return std::make_unique<PortalScreenGrabber>();
}
