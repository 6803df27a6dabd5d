#pragma once

#include <QImage>
#include <QMap>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Shared by the tests: a private settings folder, so that no test touches the user's store.
// Call before the first QSettings (or CaptureFrame) is created. On Windows the store is the
// registry key of the wine prefix the tests run in: it is emptied at both ends instead.
class IsolatedSettings
{
public:
    IsolatedSettings();
    ~IsolatedSettings();
    // The native settings file of the program's store.
    QString settings_file() const;
    // Writes raw text as the whole store (an INI file on Linux; on Windows its keys become the
    // registry key's values, as text).
    void write_raw(const QByteArray &content) const;
    // The store as the program left it, read from the file on Linux and the registry on
    // Windows, never from a QSettings cache of this process: each key with its value as text.
    // A file's values keep its own spelling (quotes, escapes, typed forms); keys outside its
    // [General] section are "section/key". Empty when there is no store.
    QMap<QString, QString> stored() const;
    // The value of key in stored(); a null text when the store lacks it.
    QString stored(const QString &key) const;
    bool exists() const;
    // Deletes the store; false when there was none.
    bool remove() const;
    QString path() const { return _dir.path(); }

private:
    // Where the store is not the file (the registry): empties it.
    void _clear_native_store() const;
    // Where the store is not the file: fills it with the file's keys.
    void _copy_file_to_native_store() const;

    QTemporaryDir _dir;
};

// The first pixel where two images differ, as "x,y: got #rrggbb, expected #rrggbb", or an
// empty text when they are equal in size and every pixel (alpha is not compared).
QString first_difference(const QImage &actual, const QImage &expected);

// A field of this process's /proc/self/status in KiB ("VmRSS" is the resident memory, shared
// pages included; "VmHWM" its peak); -1 where it can't be read.
qint64 status_kib(const char *field);

// An environment of exactly these "NAME=value" entries, for the tests of choices made from it.
QProcessEnvironment environment_of(const QStringList &variables);
