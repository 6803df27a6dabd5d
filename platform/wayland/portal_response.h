#pragma once

#include <QDBusConnection>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <memory>

// One screenshot request's Response signal from the desktop portal, listened to for as long as
// the object lives. Subscribed before the call is sent: the answer may come before the reply.
class PortalResponse : public QObject
{
    Q_OBJECT

public:
    PortalResponse(const QDBusConnection &bus, const QString &handle);
    ~PortalResponse() override;

    // Listens on another path instead: portals older than the handle_token convention choose
    // the request's path themselves.
    void follow(const QString &handle);

    bool answered() const { return _answered; }
    uint code() const { return _code; }
    const QVariantMap &results() const { return _results; }

signals:
    void received();

private slots:
    // QtDBus delivers signals to named slots only.
    void _on_response(uint code, const QVariantMap &results);

private:
    void _subscribe(bool on);

    QDBusConnection _bus;
    QString _handle;
    bool _answered = false;
    uint _code = 0;
    QVariantMap _results;
};

// Keeps listening for the answer to a request that was given up (a portal still answers once
// the user has answered its question, however late) and removes the picture that answer
// brings, as remove_portal_file allows. Lives until the answer comes or the program ends.
void remove_late_picture(std::unique_ptr<PortalResponse> response, const QDateTime &request_start);
