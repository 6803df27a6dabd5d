/*
 * Points QSettings at a temporary folder and adds helpers that compare images, read this process's
 * memory figures and build environments. The constructor and destructor of IsolatedSettings both
 * clear the native store, and write_raw fills the file first and then that store from it. The free
 * functions share no state with the class.
 */
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include "app_constants.h"

IsolatedSettings::IsolatedSettings()
{
    // The variable also reaches programs that inherit the test's environment; setPath acts only
    // within this process.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(_dir.path()));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, _dir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, _dir.path());
    _clear_native_store();
}

IsolatedSettings::~IsolatedSettings()
{
    _clear_native_store();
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
    {
        // The enclosing block closes the file, which flushes the content before it is copied from
        // there.
        QFile file(settings_file());
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(content);
    }
    _copy_file_to_native_store();
}

QString IsolatedSettings::stored(const QString &key) const
{
    return stored().value(key);
}

namespace {

QString rgb_text(QRgb value)
{
    // The mask drops alpha and the width pads with zeros: 0xff000a0b becomes #000a0b.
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

qint64 status_kib(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    // The colon keeps a field from matching a longer name. What follows it, say "5120 kB" once
    // trimmed, is cut at the space and gives 5120.
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

QProcessEnvironment environment_of(const QStringList &variables)
{
    QProcessEnvironment environment;
    for (const QString &variable : variables) {
        // Splits at the first '=', so "A=b=c" sets A to "b=c".
        const qsizetype eq = variable.indexOf(QLatin1Char('='));
        environment.insert(variable.left(eq), variable.mid(eq + 1));
    }
    return environment;
}
