// The store on Windows: the registry key of the wine prefix the tests run in.
#include "test_support.h"

#include <QSettings>

#include "app_constants.h"

namespace {

// QSettings can't be copied, so the returned object is built directly in the caller. Separate
// calls give separate objects on the same key.
QSettings native_store()
{
    return QSettings(QString::fromLatin1(APP_ORGANIZATION), QString::fromLatin1(APP_NAME));
}

} // namespace

void IsolatedSettings::_clear_native_store() const
{
    native_store().clear();
}

void IsolatedSettings::_copy_file_to_native_store() const
{
    const QSettings ini(settings_file(), QSettings::IniFormat);
    QSettings store = native_store();
    // Without this, entries that the INI file lacks would survive from an earlier copy.
    store.clear();
    for (const QString &key : ini.allKeys())
        store.setValue(key, ini.value(key));
    store.sync();
}

QMap<QString, QString> IsolatedSettings::stored() const
{
    const QSettings store = native_store();
    QMap<QString, QString> entries;
    for (const QString &key : store.allKeys())
        entries.insert(key, store.value(key).toString());
    return entries;
}

// An emptied key counts as absent: at least one readable value is needed.
bool IsolatedSettings::exists() const
{
    return !native_store().allKeys().isEmpty();
}

bool IsolatedSettings::remove() const
{
    // Reports false when there was nothing to remove, as QFile::remove does for a missing file.
    if (!exists())
        return false;
    QSettings store = native_store();
    store.clear();
    store.sync();
    return true;
}
