/*
 * Lists the files an install should hold, with the source each copy comes from, and gathers what a
 * directory really holds. Both use relative paths, so the two can be compared, but only the
 * gathered list is sorted. A separate lookup reads one value from a desktop file.
 */
#include "installed_layout.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

QList<InstalledFile> expected_installed_files()
{
    QList<InstalledFile> files = {
        {PROGRAM, QString()},
        {WINDOW_LIBRARY, QString()},
        {ICON_FILE, QStringLiteral("assets/Morvessa.ico")},
        {DESKTOP_ENTRY, QStringLiteral("packaging/linux/%1.desktop").arg(APP_ID)},
        {METAINFO, QStringLiteral("packaging/linux/%1.metainfo.xml").arg(APP_ID)},
        {QStringLiteral("share/icons/hicolor/scalable/apps/quendrix.svg"),
         QStringLiteral("assets/quendrix.svg")},
    };
    // One arg() fills both %1 marks: 16 gives icons/hicolor/16x16/apps/quendrix.png, under share/
    // when installed and under assets/ in the source.
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString path = QStringLiteral("icons/hicolor/%1x%1/apps/quendrix.png").arg(size);
        files.append({QStringLiteral("share/") + path, QStringLiteral("assets/") + path, size});
    }
    return files;
}

QStringList files_below(const QString &dir)
{
    QStringList files;
    // Without Hidden and System, dot files and broken symlinks would go unlisted.
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(dir).relativeFilePath(it.next()));
    files.sort();
    return files;
}

QString desktop_entry_value(const QString &desktop_file, const QString &key)
{
    QFile file(desktop_file);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    bool in_entry = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        // Any other group header ends the entry, so a same-named key in a later action group is
        // not returned.
        if (line.startsWith(QLatin1Char('[')))
            in_entry = line == QLatin1String("[Desktop Entry]");
        else if (in_entry && line.startsWith(key + QLatin1Char('=')))
            return line.mid(key.size() + 1);
    }
    return QString();
}
