#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include "app_constants.h"

#ifdef Q_OS_WIN
namespace {

QSettings native_store()
{
    return QSettings(QString::fromLatin1(APP_ORGANIZATION), QString::fromLatin1(APP_NAME));
}

} // namespace
#endif

IsolatedSettings::IsolatedSettings()
{
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(_dir.path()));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, _dir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, _dir.path());
#ifdef Q_OS_WIN
    native_store().clear();
#endif
}

IsolatedSettings::~IsolatedSettings()
{
#ifdef Q_OS_WIN
    native_store().clear();
#endif
}

QString IsolatedSettings::settings_file() const
{
    return QDir(_dir.path())
        .filePath(QStringLiteral("%1/%2.conf")
                      .arg(QLatin1String(APP_ORGANIZATION), QLatin1String(APP_NAME)));
}

void IsolatedSettings::write_raw(const QByteArray &content) const
{
    QDir().mkpath(QDir(_dir.path()).filePath(QLatin1String(APP_ORGANIZATION)));
    QFile file(settings_file());
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
#ifdef Q_OS_WIN
    file.close();
    const QSettings ini(settings_file(), QSettings::IniFormat);
    QSettings store = native_store();
    store.clear();
    for (const QString &key : ini.allKeys())
        store.setValue(key, ini.value(key));
    store.sync();
#endif
}

QByteArray IsolatedSettings::read_raw() const
{
#ifdef Q_OS_WIN
    const QSettings store = native_store();
    if (store.allKeys().isEmpty())
        return QByteArray();
    // The registry lists its values by name: the keys of the last write_raw keep their order.
    QStringList keys;
    QFile written(settings_file());
    if (written.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : written.readAll().split('\n')) {
            if (line.contains('=') && !line.startsWith('['))
                keys.append(QString::fromUtf8(line.left(line.indexOf('=')).trimmed()));
        }
    }
    for (const QString &key : store.allKeys()) {
        if (!keys.contains(key))
            keys.append(key);
    }
    QByteArray text("[General]\n");
    for (const QString &key : keys) {
        if (store.contains(key))
            text += key.toUtf8() + '=' + store.value(key).toString().toUtf8() + '\n';
    }
    return text;
#else
    QFile file(settings_file());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
#endif
}

bool IsolatedSettings::exists() const
{
#ifdef Q_OS_WIN
    return !native_store().allKeys().isEmpty();
#else
    return QFile::exists(settings_file());
#endif
}

bool IsolatedSettings::remove() const
{
#ifdef Q_OS_WIN
    if (!exists())
        return false;
    QSettings store = native_store();
    store.clear();
    store.sync();
    return true;
#else
    return QFile::remove(settings_file());
#endif
}

QByteArray read_store(const IsolatedSettings &store)
{
    return store.read_raw();
}

bool store_has(const IsolatedSettings &store, const QByteArray &line)
{
    return read_store(store).split('\n').contains(line);
}

namespace {

QString rgb_text(QRgb value)
{
    return QStringLiteral("#%1").arg(value & 0xffffff, 6, 16, QLatin1Char('0'));
}

} // namespace

QString first_difference(const QImage &actual, const QImage &expected)
{
    if (actual.size() != expected.size())
        return QStringLiteral("size %1x%2, expected %3x%4")
            .arg(actual.width())
            .arg(actual.height())
            .arg(expected.width())
            .arg(expected.height());
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            const QRgb got = actual.pixel(x, y) & 0xffffff;
            const QRgb want = expected.pixel(x, y) & 0xffffff;
            if (got != want)
                return QStringLiteral("%1,%2: got %3, expected %4")
                    .arg(x)
                    .arg(y)
                    .arg(rgb_text(got), rgb_text(want));
        }
    }
    return QString();
}

QProcessEnvironment environment_of(const QStringList &variables)
{
    QProcessEnvironment environment;
    for (const QString &variable : variables) {
        const qsizetype eq = variable.indexOf(QLatin1Char('='));
        environment.insert(variable.left(eq), variable.mid(eq + 1));
    }
    return environment;
}
