/*
 * Speaks sway's IPC framing over a Unix socket, in two ways that exclude each other on one
 * connection. Until it subscribes, a connection blocks for each reply, with a time limit on the
 * wait; afterwards a socket notifier collects bytes in _pending and a signal goes out for each
 * whole message. The socket is opened only in the constructor, so once _close() has run the object
 * stays disconnected and requests give nullopt.
 */
#include "sway_ipc.h"

#include <QDeadlineTimer>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr QByteArrayView MAGIC = "i3-ipc";
// Six bytes of magic and two 32-bit numbers make 14; a GET_TREE request without a payload is just
// these 14 bytes.
constexpr qsizetype HEADER_SIZE = MAGIC.size() + 2 * sizeof(quint32);

QByteArray message(quint32 type, const QByteArray &payload)
{
    const quint32 length = quint32(payload.size());
    QByteArray bytes(MAGIC.data(), MAGIC.size());
    bytes.append(reinterpret_cast<const char *>(&length), sizeof length);
    bytes.append(reinterpret_cast<const char *>(&type), sizeof type);
    return bytes + payload;
}

// The payload's length and the type of a complete header, or false for anything but sway's.
bool read_header(const char *header, quint32 *length, quint32 *type)
{
    if (QByteArrayView(header, MAGIC.size()) != MAGIC)
        return false;
    std::memcpy(length, header + MAGIC.size(), sizeof *length);
    std::memcpy(type, header + MAGIC.size() + sizeof *length, sizeof *type);
    return true;
}

} // namespace

SwayIpc::SwayIpc(const QString &socket_path, QObject *parent) : QObject(parent)
{
    const QByteArray path = socket_path.toLocal8Bit();
    sockaddr_un address{};
    // An equal size is refused too: the path needs room for its terminating zero, which the zeroed
    // address supplies.
    if (path.isEmpty() || std::size_t(path.size()) >= sizeof address.sun_path)
        return;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), path.size());
    _socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (_socket < 0)
        return;
    if (::connect(_socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        _close();
}

SwayIpc::~SwayIpc()
{
    _close();
}

void SwayIpc::_close()
{
    // Later: this may run in the notifier's own signal.
    if (_notifier) {
        // Disabled before the descriptor is closed, since the system may give the same number to
        // another file.
        _notifier->setEnabled(false);
        _notifier->deleteLater();
    }
    _notifier = nullptr;
    if (_socket >= 0)
        ::close(_socket);
    _socket = -1;
}

bool SwayIpc::_write_all(const QByteArray &bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        // With sway gone, MSG_NOSIGNAL makes this an error return instead of a SIGPIPE that would
        // by default end the program.
        const ssize_t n =
            ::send(_socket, bytes.constData() + written, bytes.size() - written, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += n;
    }
    return true;
}

bool SwayIpc::_read_exactly(char *into, qsizetype size)
{
    // The limit is per call, so a message's header and its payload have 1000 ms each.
    const QDeadlineTimer deadline(REPLY_TIMEOUT_MS);
    qsizetype done = 0;
    while (done < size) {
        pollfd readable{_socket, POLLIN, 0};
        const int ready = ::poll(&readable, 1, int(deadline.remainingTime()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        const ssize_t n = ::recv(_socket, into + done, size - done, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

std::optional<QByteArray> SwayIpc::_read_message(quint32 *type)
{
    char header[HEADER_SIZE];
    quint32 length = 0;
    if (!_read_exactly(header, HEADER_SIZE) || !read_header(header, &length, type))
        return std::nullopt;
    QByteArray payload(qsizetype(length), Qt::Uninitialized);
    if (!_read_exactly(payload.data(), payload.size()))
        return std::nullopt;
    return payload;
}

std::optional<QByteArray> SwayIpc::request(quint32 type, const QByteArray &payload)
{
    // Once subscribed, an event could arrive where the reply is expected.
    if (_socket < 0 || _notifier)
        return std::nullopt;
    if (_write_all(message(type, payload))) {
        quint32 reply_type = 0;
        if (const auto reply = _read_message(&reply_type); reply && reply_type == type)
            return reply;
    }
    // A half-read reply would be taken for the next one's.
    _close();
    return std::nullopt;
}

bool SwayIpc::subscribe(const QByteArray &event_names)
{
    const auto reply = request(SUBSCRIBE, event_names);
    if (!reply || !reply->contains("true"))
        return false;
    // Made only after the reply is read, since request() refuses a connection with a notifier.
    // Events that arrived meanwhile are still in the socket and set it off.
    _notifier = new QSocketNotifier(_socket, QSocketNotifier::Read, this);
    connect(_notifier, &QSocketNotifier::activated, this, &SwayIpc::_read_events);
    return true;
}

void SwayIpc::_read_events()
{
    char chunk[4096];
    const ssize_t n = ::recv(_socket, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        _close();
        return;
    }
    if (n > 0)
        _pending.append(chunk, n);
    while (_pending.size() >= HEADER_SIZE) {
        quint32 length = 0;
        quint32 type = 0;
        if (!read_header(_pending.constData(), &length, &type)) {
            _close();
            return;
        }
        // A 5000-byte payload needs 5014 bytes, more than one 4096-byte read gives; the part stays
        // in _pending until the notifier fires again.
        if (_pending.size() < HEADER_SIZE + qsizetype(length))
            return;
        const QByteArray payload = _pending.mid(HEADER_SIZE, length);
        // Taken out before the signal, so that a slot running an event loop can't have the same
        // message delivered twice.
        _pending.remove(0, HEADER_SIZE + length);
        emit event_received(type, payload);
    }
}
