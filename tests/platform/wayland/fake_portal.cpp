// A stand-in for the desktop portal on a private session bus, answering the screenshot request
// in one chosen way:
//   fake_portal silent            replies with the request's path, never sends Response
//   fake_portal hang              never replies to the call at all
//   fake_portal no-screenshot     owns the portal's name and path without the Screenshot interface
//   fake_portal respond CODE      Response with CODE and no results
//   fake_portal file PATH         Response 0 with the uri of PATH
// Prints "ready" once the name is owned.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QTimer>
#include <QUrl>

#include <cstdio>

namespace {

class FakeScreenshot : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Screenshot")

public:
    FakeScreenshot(QString mode, QString argument)
        : _mode(std::move(mode)), _argument(std::move(argument))
    {
    }

public slots:
    QDBusObjectPath Screenshot(const QString &, const QVariantMap &options,
                               const QDBusMessage &message)
    {
        QString sender = message.service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString handle = QStringLiteral("/org/freedesktop/portal/desktop/request/") + sender +
                               QLatin1Char('/') +
                               options.value(QStringLiteral("handle_token")).toString();
        if (_mode == QLatin1String("hang")) {
            message.setDelayedReply(true);
            return QDBusObjectPath();
        }
        if (_mode == QLatin1String("respond") || _mode == QLatin1String("file")) {
            const uint code = _mode == QLatin1String("file") ? 0 : _argument.toUInt();
            QVariantMap results;
            if (_mode == QLatin1String("file"))
                results.insert(QStringLiteral("uri"), QUrl::fromLocalFile(_argument).toString());
            // After the reply, as a real portal does.
            QTimer::singleShot(20, this, [handle, code, results] {
                QDBusMessage response = QDBusMessage::createSignal(
                    handle, QStringLiteral("org.freedesktop.portal.Request"),
                    QStringLiteral("Response"));
                response << code << results;
                QDBusConnection::sessionBus().send(response);
            });
        }
        return QDBusObjectPath(handle);
    }

private:
    QString _mode;
    QString _argument;
};

// Something at the portal's path that is not the screenshot interface.
class FakeOther : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public slots:
    uint version() { return 1; }
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    QDBusConnection bus = QDBusConnection::sessionBus();
    QObject *object = mode == QLatin1String("no-screenshot")
                          ? static_cast<QObject *>(new FakeOther)
                          : new FakeScreenshot(mode, args.value(2));
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), object,
                            QDBusConnection::ExportAllSlots) ||
        !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        std::fprintf(stderr, "fake_portal: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

#include "fake_portal.moc"
