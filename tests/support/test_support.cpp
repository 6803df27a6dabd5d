#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include "app_constants.h"

IsolatedSettings::IsolatedSettings()
{
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(_dir.path()));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, _dir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, _dir.path());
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
}
