#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What an install for Linux (cmake --install or the Debian package) puts under its prefix.
inline const QString APP_ID = QStringLiteral("io.github.morvessa.Quendrix");
inline const QString DESKTOP_ENTRY = QStringLiteral("share/applications/%1.desktop").arg(APP_ID);
inline const QString METAINFO = QStringLiteral("share/metainfo/%1.metainfo.xml").arg(APP_ID);
inline const QString PROGRAM = QStringLiteral("bin/quendrix");
// The windowed part, which the program loads to show its windows.
inline const QString WINDOW_LIBRARY = QStringLiteral("lib/quendrix/quendrix_window.so");
inline const QString ICON_FILE = QStringLiteral("share/quendrix/assets/Morvessa.ico");

struct InstalledFile
{
    QString path;      // relative to the prefix
    QString source;    // the file in the source tree it is a copy of; empty for a built one
    int icon_size = 0; // a hicolor PNG: its width and height
};

QList<InstalledFile> expected_installed_files();

// Every file below `dir`, as sorted paths relative to it.
QStringList files_below(const QString &dir);

// The value of `key` in the [Desktop Entry] group of a desktop file; empty if missing.
QString desktop_entry_value(const QString &desktop_file, const QString &key);
