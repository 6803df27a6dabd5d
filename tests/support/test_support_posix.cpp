// The store on Linux and the BSDs: the INI file itself.
#include "test_support.h"

#include <QFile>

// Nothing to clear or copy: the other methods read and change the same INI file directly.
void IsolatedSettings::_clear_native_store() const {}

void IsolatedSettings::_copy_file_to_native_store() const {}

// Parses the lines by hand instead of through QSettings, so values are the raw text on disk,
// escapes included. A file that can't be opened gives an empty map.
QMap<QString, QString> IsolatedSettings::stored() const
{
    QMap<QString, QString> entries;
    QFile file(settings_file());
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    QString section = QStringLiteral("General");
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QString text = line.trimmed();
        if (text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']'))) {
            section = text.mid(1, text.size() - 2);
            continue;
        }
        const qsizetype equals = text.indexOf(QLatin1Char('='));
        // Skips blank lines, lines without '=' (-1) and lines with an empty key (0).
        if (equals <= 0)
            continue;
        const QString key = text.left(equals).trimmed();
        // "width=5" under [frame] is stored as "frame/width"; under [General] it stays "width", as
        // QSettings names it. A repeated key keeps its last value.
        entries.insert(section == QLatin1String("General") ? key : section + QLatin1Char('/') + key,
                       text.mid(equals + 1).trimmed());
    }
    return entries;
}

bool IsolatedSettings::exists() const
{
    return QFile::exists(settings_file());
}

bool IsolatedSettings::remove() const
{
    return QFile::remove(settings_file());
}
