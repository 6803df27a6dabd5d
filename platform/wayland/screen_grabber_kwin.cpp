#include "screen_grabber_backends.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QProcessEnvironment>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "kwin_picture.h"

namespace {

const QString KWIN_SERVICE = QStringLiteral("org.kde.KWin");
const QString SCREENSHOT_PATH = QStringLiteral("/org/kde/KWin/ScreenShot2");
const QString SCREENSHOT_INTERFACE = QStringLiteral("org.kde.KWin.ScreenShot2");
// The call and the pixels together; KWin answers within a frame or two.
constexpr int KWIN_TIMEOUT_MS = 5000;

// Both ends of a pipe, closed when it goes out of scope.
struct Pipe
{
    int read_end = -1;
    int write_end = -1;

    Pipe()
    {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) == 0) {
            read_end = ends[0];
            write_end = ends[1];
        }
    }
    ~Pipe()
    {
        close_write_end();
        if (read_end >= 0)
            close(read_end);
    }
    Pipe(const Pipe &) = delete;
    Pipe &operator=(const Pipe &) = delete;

    void close_write_end()
    {
        if (write_end >= 0)
            close(write_end);
        write_end = -1;
    }
};

// Everything KWin writes until it closes its end, or empty where it takes too long.
QByteArray read_to_end(int fd, const QDeadlineTimer &deadline, bool *complete)
{
    QByteArray data;
    char buffer[65536];
    *complete = false;
    for (;;) {
        pollfd wait = {fd, POLLIN, 0};
        const int ready = poll(&wait, 1, int(std::max<qint64>(0, deadline.remainingTime())));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return data;
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return data;
        if (got == 0) {
            *complete = true;
            return data;
        }
        data.append(buffer, got);
    }
}

QRect bounding_box(const QList<QRect> &screens)
{
    QRect layout;
    for (const QRect &screen : screens)
        layout = layout.united(screen);
    return layout;
}

// KWin's own screenshots: exact device pixels straight from the compositor. KWin hands them
// only to programs whose desktop entry asks for the interface; where it refuses, the
// fallback (the portal) is asked instead.
class KwinScreenGrabber : public ScreenGrabber
{
public:
    explicit KwinScreenGrabber(std::unique_ptr<ScreenGrabber> fallback)
        : _fallback(std::move(fallback))
    {
    }
    GrabResult grab(const QRect &box) override;

private:
    GrabResult _capture_area(const QRect &box, const QRect &area, const QList<QRect> &screens);

    std::unique_ptr<ScreenGrabber> _fallback;
};

GrabResult KwinScreenGrabber::grab(const QRect &box)
{
    const QList<QRect> screens = screen_geometries();
    const QRect area = overlap(box, bounding_box(screens));
    GrabResult result;
    if (area.isEmpty()) {
        // Nothing of the box on any screen: KWin would refuse the area.
        result.image = QImage(box.size(), QImage::Format_RGB32);
        if (result.image.isNull())
            return {QImage(), {GrabFailure::Cause::NoMemory}};
        result.image.fill(Qt::black);
        return result;
    }
    result = _capture_area(box, area, screens);
    if (result.failure.cause != GrabFailure::Cause::KwinNotAuthorized || !_fallback)
        return result;
    GrabResult second = _fallback->grab(box);
    if (!second.failure.failed())
        return second;
    // Both refused: the words say how to let KWin answer.
    return result;
}

GrabResult KwinScreenGrabber::_capture_area(const QRect &box, const QRect &area,
                                            const QList<QRect> &screens)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return {QImage(), {GrabFailure::Cause::NoSessionBus}};
    Pipe pipe;
    if (pipe.read_end < 0)
        return {QImage(),
                {.cause = GrabFailure::Cause::KwinError,
                 .detail = QString::fromLocal8Bit(strerror(errno))}};

    QDBusMessage call = QDBusMessage::createMethodCall(
        KWIN_SERVICE, SCREENSHOT_PATH, SCREENSHOT_INTERFACE, QStringLiteral("CaptureArea"));
    call << area.x() << area.y() << uint(area.width()) << uint(area.height())
         << QVariantMap{{QStringLiteral("native-resolution"), true},
                        {QStringLiteral("include-cursor"), false}}
         << QVariant::fromValue(QDBusUnixFileDescriptor(pipe.write_end));
    // The message holds a copy of the write end; ours must go, or the read never ends.
    pipe.close_write_end();

    const QDeadlineTimer deadline(KWIN_TIMEOUT_MS);
    QVariantMap results;
    QDBusError error;
    {
        // The pending call keeps the message, and with it a copy of the write end, until it
        // goes: only then can the read end see KWin's end of the data.
        QDBusPendingCallWatcher watcher(bus.asyncCall(call, KWIN_TIMEOUT_MS));
        call = QDBusMessage();
        if (!watcher.isFinished()) {
            QEventLoop loop;
            QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop,
                             &QEventLoop::quit);
            // The frame is hidden meanwhile; input waits, timers and painting go on.
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        }
        const QDBusPendingReply<QVariantMap> reply = watcher;
        if (reply.isError())
            error = reply.error();
        else
            results = reply.value();
    }
    if (error.isValid()) {
        if (error.type() == QDBusError::NoReply || error.type() == QDBusError::Timeout)
            return {QImage(),
                    {.cause = GrabFailure::Cause::KwinTimedOut, .number = KWIN_TIMEOUT_MS / 1000}};
        return {QImage(), kwin_call_failure(error.name(), error.message())};
    }
    bool complete = false;
    const QByteArray pixels = read_to_end(pipe.read_end, deadline, &complete);
    if (!complete)
        return {QImage(),
                {.cause = GrabFailure::Cause::KwinTimedOut, .number = KWIN_TIMEOUT_MS / 1000}};
    return kwin_raw_grab(pixels, results, box, area, screens);
}

bool on_kde(const QProcessEnvironment &environment)
{
    const QStringList desktops =
        environment.value(QStringLiteral("XDG_CURRENT_DESKTOP")).split(QLatin1Char(':'));
    return desktops.contains(QStringLiteral("KDE"), Qt::CaseInsensitive);
}

// Whether KWin offers its screenshot interface on the session bus.
bool kwin_offers_screenshots()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(KWIN_SERVICE))
        return false;
    const QDBusMessage reply = bus.call(
        QDBusMessage::createMethodCall(KWIN_SERVICE, SCREENSHOT_PATH,
                                       QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                       QStringLiteral("Introspect")),
        QDBus::Block, KWIN_TIMEOUT_MS);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().constFirst().toString().contains(
               QStringLiteral("\"%1\"").arg(SCREENSHOT_INTERFACE));
}

} // namespace

std::unique_ptr<ScreenGrabber> create_kwin_grabber(std::unique_ptr<ScreenGrabber> fallback)
{
    if (!on_kde(QProcessEnvironment::systemEnvironment()) || !kwin_offers_screenshots())
        return fallback;
    return std::make_unique<KwinScreenGrabber>(std::move(fallback));
}
