#pragma once

#include <QPoint>
#include <QSettings>
#include <QString>

// What a save writes: the frame's state of that moment.
struct StoredSettings
{
    int capture_width = 0;
    int capture_height = 0;
    QPoint position; // the frame's outer top-left corner, in global coordinates
    QString output_folder;
    QString size_mode;
};

// The program's per-user settings store, read and written key by key. Every read falls back
// on its own: one unreadable value takes its default, and the others are used as stored.
class SettingsStore
{
public:
    // The store of the program's organization and application names, in Qt's native
    // format (the registry on Windows, an INI file elsewhere).
    SettingsStore();

    // The stored whole number under key, or default_value where it is missing or no number.
    int setting_int(QLatin1StringView key, int default_value) const;

    // "width" and "height" as stored, 1000 and 600 where unreadable; the caller clamps them.
    int capture_width() const;
    int capture_height() const;
    // "x" and "y", each taking fallback's coordinate where it is unreadable.
    QPoint position(QPoint fallback) const;
    // "outputFolder" with '/' separators; see output_folder_value.
    QString output_folder() const;
    // "sizeMode" as stored, any text; "preset" where it is missing.
    QString size_mode() const;

    // Writes all six keys, then flushes the store to permanent storage at once.
    void write(const StoredSettings &values);

private:
    QSettings _settings;
};
