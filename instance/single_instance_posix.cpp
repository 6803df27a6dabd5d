#include "single_instance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// The lock file, held with flock(), says who holds the desktop: the kernel lets it go when the
// holder ends, however it ends, so a lock is never stale and nothing is written or synced to
// disk at start (Qt's lock files sync theirs, milliseconds on a busy disk). The holder listens
// on a Unix socket beside it: a connection is a later start's request, answered before the
// windows come to the front. (Qt's local sockets would do the same, but its network module,
// with Kerberos and the proxy library behind it, would then load at every start, the command
// line's included.)

namespace {

const char ANSWER[] = "ok\n";
constexpr std::size_t ANSWER_SIZE = sizeof ANSWER - 1;
// How long a later start keeps trying to reach the holder or to take its place: longer than
// the holder is ever busy between two events (the largest capture, on two cores).
constexpr int GIVE_UP_MS = 10000;
constexpr int RETRY_MS = 50;

// The claim's files without their endings: in the user's runtime folder, or the temporary
// folder with the user's number in the name. The key is hashed, as a socket's path has room
// for 107 bytes only.
QString claim_base(const QString &key)
{
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::tempPath();
    const QByteArray digest =
        QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(20);
    return QDir(folder).filePath(
        QStringLiteral("quendrix-%1-%2").arg(::getuid()).arg(QString::fromLatin1(digest)));
}

// false when the path does not fit.
bool socket_address(const QByteArray &path, sockaddr_un *address)
{
    *address = {};
    address->sun_family = AF_UNIX;
    if (path.isEmpty() || std::size_t(path.size()) >= sizeof address->sun_path)
        return false;
    std::memcpy(address->sun_path, path.constData(), std::size_t(path.size()));
    return true;
}

// Asks the holder listening at path to come to the front; true once it said it will.
bool ask_holder(const QByteArray &path, const QDeadlineTimer &deadline)
{
    sockaddr_un address;
    if (!socket_address(path, &address))
        return false;
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return false;
    char answer[ANSWER_SIZE] = {};
    std::size_t got = 0;
    if (::connect(descriptor, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0) {
        // A holder that is quitting closes the connection unanswered: the caller tries again.
        while (got < ANSWER_SIZE) {
            pollfd readable{descriptor, POLLIN, 0};
            const int timeout = int(std::max<qint64>(deadline.remainingTime(), 0));
            const int ready = ::poll(&readable, 1, timeout);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                break;
            const ssize_t count = ::read(descriptor, answer + got, ANSWER_SIZE - got);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                break;
            got += std::size_t(count);
        }
    }
    ::close(descriptor);
    return got == ANSWER_SIZE && std::memcmp(answer, ANSWER, ANSWER_SIZE) == 0;
}

// A listening socket at path, for the user alone; -1 when it can't be made.
int listen_at(const QByteArray &path)
{
    sockaddr_un address;
    if (!socket_address(path, &address))
        return -1;
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (descriptor < 0)
        return -1;
    // A killed holder leaves its socket behind.
    ::unlink(path.constData());
    if (::bind(descriptor, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
        ::chmod(path.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(descriptor, 16) != 0) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

enum class LockState { Held, Busy, Impossible };

// The lock on the file at path: held where descriptor >= 0.
struct HeldLock
{
    explicit HeldLock(QByteArray lock_path) : path(std::move(lock_path)) {}
    // The file goes while still locked, so that a start that opened it meanwhile finds it
    // unlinked and opens the next one.
    ~HeldLock()
    {
        if (descriptor < 0)
            return;
        ::unlink(path.constData());
        ::close(descriptor);
    }

    LockState try_lock()
    {
        for (;;) {
            const int opened = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            if (opened < 0)
                return LockState::Impossible;
            if (::flock(opened, LOCK_EX | LOCK_NB) != 0) {
                const int error = errno;
                ::close(opened);
                return error == EWOULDBLOCK ? LockState::Busy : LockState::Impossible;
            }
            struct stat held = {}, named = {};
            if (::fstat(opened, &held) == 0 && ::stat(path.constData(), &named) == 0 &&
                held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
                descriptor = opened;
                return LockState::Held;
            }
            ::close(opened); // unlinked by a holder that was quitting: the next file
        }
    }

    QByteArray path;
    int descriptor = -1;
};

} // namespace

struct SingleInstance::Claim
{
    explicit Claim(const QString &base)
        : lock(QFile::encodeName(base + QStringLiteral(".lock"))),
          socket_path(QFile::encodeName(base + QStringLiteral(".socket")))
    {
    }
    // The socket goes before the lock: once the lock is free, the path is the next holder's.
    ~Claim()
    {
        notifier.reset();
        if (listener >= 0) {
            ::close(listener);
            ::unlink(socket_path.constData());
        }
    }
    HeldLock lock;
    QByteArray socket_path;
    int listener = -1;
    std::unique_ptr<QSocketNotifier> notifier;
};

SingleInstance::SingleInstance(const QString &key, QObject *parent) : QObject(parent), _key(key) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::claim()
{
    if (_key.isEmpty())
        return true;
    auto claim = std::make_unique<Claim>(claim_base(_key));
    const QDeadlineTimer deadline(GIVE_UP_MS);
    for (LockState state; (state = claim->lock.try_lock()) != LockState::Held;) {
        // A folder where no lock can be made: run without one.
        if (state == LockState::Impossible)
            return true;
        if (ask_holder(claim->socket_path, deadline))
            return false;
        if (deadline.hasExpired())
            return true; // a holder that neither answers nor ends: this start takes over
        QThread::msleep(RETRY_MS);
    }

    claim->listener = listen_at(claim->socket_path);
    if (claim->listener < 0)
        return true; // unreachable, so the claim goes: later starts need not wait for it
    claim->notifier = std::make_unique<QSocketNotifier>(claim->listener, QSocketNotifier::Read);
    connect(claim->notifier.get(), &QSocketNotifier::activated, this,
            [this, listener = claim->listener] {
                bool asked = false;
                int connection;
                while ((connection = ::accept4(listener, nullptr, nullptr,
                                               SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0) {
                    // No signal if the start is gone already.
                    ::send(connection, ANSWER, ANSWER_SIZE, MSG_NOSIGNAL);
                    ::close(connection);
                    asked = true;
                }
                if (asked)
                    emit activation_requested();
            });
    _claim = std::move(claim);
    return true;
}
