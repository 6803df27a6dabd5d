#include "single_instance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

#include <unistd.h>

// The lock file says who holds the desktop; the holder listens on a local socket beside it for
// later starts, and answers each before it comes to the front.

namespace {

const QByteArray REQUEST("activate\n");
const QByteArray ANSWER("ok\n");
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

// Asks the holder listening at socket_name to come to the front; true once it said it will.
bool ask_holder(const QString &socket_name, const QDeadlineTimer &deadline)
{
    QLocalSocket socket;
    socket.connectToServer(socket_name);
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return false;
    socket.write(REQUEST);
    // A holder that is quitting closes the connection unanswered: the caller tries again.
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(int(deadline.remainingTime())))
            return false;
    }
    return socket.readLine() == ANSWER;
}

} // namespace

struct SingleInstance::Claim
{
    explicit Claim(const QString &base) : lock(base + QStringLiteral(".lock")) {}
    QLockFile lock;
    QLocalServer server; // closed before the lock is let go
};

SingleInstance::SingleInstance(const QString &key, QObject *parent) : QObject(parent), _key(key) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::claim()
{
    if (_key.isEmpty())
        return true;
    const QString base = claim_base(_key);
    const QString socket_name = base + QStringLiteral(".socket");
    auto claim = std::make_unique<Claim>(base);
    // Held for the whole run: only a holder that is gone (or another program under its process
    // number) makes it stale, never its age.
    claim->lock.setStaleLockTime(0);
    const QDeadlineTimer deadline(GIVE_UP_MS);
    while (!claim->lock.tryLock(0)) {
        // A folder where no lock can be made: run without one.
        if (claim->lock.error() != QLockFile::LockFailedError)
            return true;
        if (ask_holder(socket_name, deadline))
            return false;
        if (deadline.hasExpired())
            return true; // a holder that neither answers nor ends: this start takes over
        QThread::msleep(RETRY_MS);
    }

    // A killed holder leaves its socket behind.
    QLocalServer::removeServer(socket_name);
    claim->server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!claim->server.listen(socket_name))
        return true; // unreachable, so the claim goes: later starts need not wait for it
    QLocalServer *server = &claim->server;
    connect(server, &QLocalServer::newConnection, this, [this, server] {
        while (QLocalSocket *socket = server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (!socket->canReadLine()) {
                    if (socket->bytesAvailable() > REQUEST.size())
                        socket->abort();
                    return;
                }
                const bool asked = socket->readLine() == REQUEST;
                if (asked) {
                    socket->write(ANSWER);
                    socket->flush();
                }
                socket->disconnectFromServer();
                if (asked)
                    emit activation_requested();
            });
        }
    });
    _claim = std::move(claim);
    return true;
}
