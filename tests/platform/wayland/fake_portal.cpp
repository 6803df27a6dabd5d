// A stand-in for the desktop portal on a private session bus, answering the screenshot request
// in one chosen way:
//   fake_portal [OPTIONS] silent            replies with the request's path, never sends Response
//   fake_portal [OPTIONS] hang              never replies to the call at all
//   fake_portal [OPTIONS] no-screenshot     owns the portal's name and path without the Screenshot
//                                           interface
//   fake_portal [OPTIONS] respond CODE      Response with CODE and no results
//   fake_portal [OPTIONS] file PATH         Response 0 with the uri of PATH as it is
//   fake_portal [OPTIONS] write KIND SOURCE PATH
//                                           writes a copy of SOURCE at PATH when it answers,
//                                           then Response 0 with the uri of PATH; KIND is
//                                           "file", "link" (PATH links to the copy at
//                                           PATH.target), "hard-link" (the copy has a second
//                                           name, PATH.second) or "other-owner" (the copy
//                                           belongs to user 65534)
// Options:
//   --after MS             answers MS milliseconds after the call instead of at once
//   --permission VALUE     also stands in for the permission store, whose screenshot entry for
//                          unsandboxed programs holds VALUE ("yes", "no", "ask"; "none": the
//                          store has no such entry)
// Prints "ready" once the names are owned, and "wrote PATH" after writing a picture.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QFile>
#include <QTimer>
#include <QUrl>

#include <cstdio>

#include <unistd.h>

namespace {

using Permissions = QMap<QString, QStringList>;

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Writes the answer's picture the way KIND asks; false where that failed.
bool write_picture(const QString &kind, const QString &source, const QString &path)
{
    QString copy = path;
    if (kind == QLatin1String("link"))
        copy = path + QStringLiteral(".target");
    QFile::remove(copy);
    if (!QFile::copy(source, copy))
        return false;
    if (kind == QLatin1String("link"))
        return QFile::link(copy, path);
    if (kind == QLatin1String("hard-link"))
        return ::link(QFile::encodeName(copy).constData(),
                      QFile::encodeName(path + QStringLiteral(".second")).constData()) == 0;
    if (kind == QLatin1String("other-owner"))
        return ::chown(QFile::encodeName(copy).constData(), 65534, 65534) == 0;
    return kind == QLatin1String("file");
}

class FakeScreenshot : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Screenshot")

public:
    FakeScreenshot(QStringList arguments, int after_ms)
        : _arguments(std::move(arguments)), _after_ms(after_ms)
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
        const QString mode = _arguments.value(0);
        if (mode == QLatin1String("hang")) {
            message.setDelayedReply(true);
            return QDBusObjectPath();
        }
        if (mode != QLatin1String("silent"))
            // After the reply, as a real portal does.
            QTimer::singleShot(_after_ms, this, [this, handle] { _answer(handle); });
        return QDBusObjectPath(handle);
    }

private:
    void _answer(const QString &handle)
    {
        const QString mode = _arguments.value(0);
        uint code = 0;
        QVariantMap results;
        if (mode == QLatin1String("respond")) {
            code = _arguments.value(1).toUInt();
        } else {
            QString path = _arguments.value(1);
            if (mode == QLatin1String("write")) {
                path = _arguments.value(3);
                if (!write_picture(_arguments.value(1), _arguments.value(2), path))
                    std::fprintf(stderr, "fake_portal: cannot write %s\n", qPrintable(path));
                else
                    say(QStringLiteral("wrote ") + path);
            }
            results.insert(QStringLiteral("uri"), QUrl::fromLocalFile(path).toString());
        }
        QDBusMessage response = QDBusMessage::createSignal(
            handle, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        response << code << results;
        QDBusConnection::sessionBus().send(response);
    }

    QStringList _arguments;
    int _after_ms;
};

// Something at the portal's path that is not the screenshot interface.
class FakeOther : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public slots:
    uint version() { return 1; }
};

class FakePermissionStore : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.impl.portal.PermissionStore")

public:
    explicit FakePermissionStore(QString value) : _value(std::move(value)) {}

public slots:
    Permissions Lookup(const QString &table, const QString &id, const QDBusMessage &message,
                       QDBusVariant &data)
    {
        data = QDBusVariant(QVariant::fromValue(uchar(0)));
        if (table != QLatin1String("screenshot") || id != QLatin1String("screenshot") ||
            _value == QLatin1String("none")) {
            message.setDelayedReply(true);
            QDBusConnection::sessionBus().send(message.createErrorReply(
                QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("none")));
            return {};
        }
        return {{QString(), {_value}}};
    }

private:
    QString _value;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    qDBusRegisterMetaType<Permissions>();
    QStringList args = app.arguments().mid(1);
    int after_ms = 20;
    QString permission;
    while (args.value(0).startsWith(QLatin1String("--"))) {
        const QString option = args.takeFirst();
        const QString value = args.isEmpty() ? QString() : args.takeFirst();
        if (option == QLatin1String("--after"))
            after_ms = value.toInt();
        else if (option == QLatin1String("--permission"))
            permission = value;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    QObject *object = args.value(0) == QLatin1String("no-screenshot")
                          ? static_cast<QObject *>(new FakeOther)
                          : new FakeScreenshot(args, after_ms);
    bool owned = bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), object,
                                    QDBusConnection::ExportAllSlots) &&
                 bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
    if (owned && !permission.isEmpty())
        owned = bus.registerObject(QStringLiteral("/org/freedesktop/impl/portal/PermissionStore"),
                                   new FakePermissionStore(permission),
                                   QDBusConnection::ExportAllSlots) &&
                bus.registerService(QStringLiteral("org.freedesktop.impl.portal.PermissionStore"));
    if (!owned) {
        std::fprintf(stderr, "fake_portal: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    say(QStringLiteral("ready"));
    return app.exec();
}

#include "fake_portal.moc"
