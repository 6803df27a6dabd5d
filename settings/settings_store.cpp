/*
 * Maps typed settings to the keys of one QSettings object. Whole numbers are read through
 * setting_int, the folder through output_folder_value, and the size mode as plain text. The folder
 * is stored with native separators and read back with '/'.
 */
#include "settings_store.h"

#include <QDir>

#include "app_constants.h"
#include "setting_keys.h"
#include "setting_value.h"

SettingsStore::SettingsStore()
    : _settings(QString::fromLatin1(APP_ORGANIZATION), QString::fromLatin1(APP_NAME))
{
}

int SettingsStore::setting_int(QLatin1StringView key, int default_value) const
{
    // The default serves twice: value() returns it for a missing key, value_or() for a stored
    // value that is no number, so "abc" under "width" gives FIRST_RUN_CAPTURE_WIDTH.
    return setting_int_value(_settings.value(key, default_value)).value_or(default_value);
}

int SettingsStore::capture_width() const
{
    return setting_int(setting_keys::WIDTH, FIRST_RUN_CAPTURE_WIDTH);
}

int SettingsStore::capture_height() const
{
    return setting_int(setting_keys::HEIGHT, FIRST_RUN_CAPTURE_HEIGHT);
}

QPoint SettingsStore::position(QPoint fallback) const
{
    return QPoint(setting_int(setting_keys::X, fallback.x()),
                  setting_int(setting_keys::Y, fallback.y()));
}

QString SettingsStore::output_folder() const
{
    // A missing key yields an invalid QVariant, whose text is empty, and that selects the default
    // folder.
    return output_folder_value(_settings.value(setting_keys::OUTPUT_FOLDER));
}

QString SettingsStore::size_mode() const
{
    return _settings.value(setting_keys::SIZE_MODE, QString(SIZE_MODE_PRESET)).toString();
}

void SettingsStore::write(const StoredSettings &values)
{
    _settings.setValue(setting_keys::WIDTH, values.capture_width);
    _settings.setValue(setting_keys::HEIGHT, values.capture_height);
    _settings.setValue(setting_keys::X, values.position.x());
    _settings.setValue(setting_keys::Y, values.position.y());
    _settings.setValue(setting_keys::OUTPUT_FOLDER, QDir::toNativeSeparators(values.output_folder));
    _settings.setValue(setting_keys::SIZE_MODE, values.size_mode);
    _settings.sync();
}
