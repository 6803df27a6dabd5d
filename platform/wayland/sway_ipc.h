#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>

class QSocketNotifier;

// One connection to sway's IPC socket (i3's framing: "i3-ipc", the payload's length and the
// message type, both 32 bits in the machine's order, then JSON). A request waits for its reply;
// a connection that subscribed carries events, delivered as the event loop runs.
class SwayIpc : public QObject
{
    Q_OBJECT

public:
    // The message types the program uses; an event's type has EVENT set.
    static constexpr quint32 RUN_COMMAND = 0;
    static constexpr quint32 SUBSCRIBE = 2;
    static constexpr quint32 GET_TREE = 4;
    static constexpr quint32 GET_CONFIG = 9;
    static constexpr quint32 EVENT = 0x80000000u;
    static constexpr quint32 WINDOW_EVENT = EVENT | 3;

    explicit SwayIpc(const QString &socket_path, QObject *parent = nullptr);
    ~SwayIpc() override;
    SwayIpc(const SwayIpc &) = delete;
    SwayIpc &operator=(const SwayIpc &) = delete;

    bool connected() const { return _socket >= 0; }
    // Sends one message and returns its reply's payload; nullopt when sway can't be reached or
    // takes longer than REPLY_TIMEOUT_MS, and the connection is closed then.
    std::optional<QByteArray> request(quint32 type, const QByteArray &payload);
    // Asks for the events named (e.g. ["window"]); they come as event_received from then on.
    bool subscribe(const QByteArray &event_names);

signals:
    void event_received(quint32 type, const QByteArray &payload);

private:
    static constexpr int REPLY_TIMEOUT_MS = 1000;

    bool _write_all(const QByteArray &bytes);
    bool _read_exactly(char *into, qsizetype size);
    std::optional<QByteArray> _read_message(quint32 *type);
    void _read_events();
    void _close();

    int _socket = -1;
    QSocketNotifier *_notifier = nullptr;
    QByteArray _pending;
};
