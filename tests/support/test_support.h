#pragma once

#include <QImage>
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
    // The store as INI text: the file on Linux, the registry key's values on Windows.
    QByteArray read_raw() const;
    bool exists() const;
    // Deletes the store; false when there was none.
    bool remove() const;
    QString path() const { return _dir.path(); }

private:
    QTemporaryDir _dir;
};

// The store as the program wrote it (not QSettings' in-process cache), as INI text; empty if none.
QByteArray read_store(const IsolatedSettings &store);

// Whether the store on disk holds this INI line, e.g. "width=1280".
bool store_has(const IsolatedSettings &store, const QByteArray &line);

// The first pixel where two images differ, as "x,y: got #rrggbb, expected #rrggbb", or an
// empty text when they are equal in size and every pixel (alpha is not compared).
QString first_difference(const QImage &actual, const QImage &expected);

// An environment of exactly these "NAME=value" entries, for the tests of choices made from it.
QProcessEnvironment environment_of(const QStringList &variables);
