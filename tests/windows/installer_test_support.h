#pragma once

#include <QString>

// Win32 helpers of the installer's tests: shortcuts as the shell reads them, and processes
// that outlive the one that started them.

struct ShortcutDetails
{
    QString target;
    QString arguments;
    QString working_folder;
    QString icon_file;
    int icon_index = -1;
    QString description;
    // The taskbar identity stored in the shortcut; app_id_readable is false where the shell
    // keeps no properties for shortcuts (wine).
    QString app_id;
    bool app_id_readable = false;
};

// false with the reason when the shell can't load the shortcut.
bool read_shortcut(const QString &path, ShortcutDetails *details, QString *error);

// Waits until every process that parent started has ended; false on timeout. The NSIS
// uninstaller copies itself to the temporary folder, starts the copy and ends at once.
bool wait_for_processes_started_by(qint64 parent, int timeout_ms);
