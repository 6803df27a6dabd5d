#include "setting_value.h"

#include <QDir>
#include <QRegularExpression>

#include <cmath>
#include <limits>

#include "pictures_folder.h"

namespace {

int saturate(qlonglong value)
{
    if (value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return int(value);
}

} // namespace

std::optional<int> setting_int_value(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::UShort:
        return saturate(value.toLongLong());
    // Unsigned 64 bits on LP64: toLongLong would wrap the top half to negative numbers.
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong v = value.toULongLong();
        return v > qulonglong(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                               : int(v);
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = std::trunc(value.toDouble());
        // NaN and infinities are no numbers; a finite value beyond int saturates like a long
        // text number does, so that the caller's clamp applies.
        if (!std::isfinite(d))
            return std::nullopt;
        if (d >= double(std::numeric_limits<int>::max()))
            return std::numeric_limits<int>::max();
        if (d <= double(std::numeric_limits<int>::min()))
            return std::numeric_limits<int>::min();
        return int(d);
    }
    case QMetaType::QString: {
        const QString text = value.toString().trimmed();
        bool ok = false;
        const qlonglong v = text.toLongLong(&ok, 10);
        if (ok)
            return saturate(v);
        // A whole number too long for 64 bits is still a number: saturate it like the others,
        // so that the caller's clamp applies instead of the default.
        static const QRegularExpression long_number(QStringLiteral("^[+-]?[0-9]+$"));
        if (long_number.match(text).hasMatch())
            return text.startsWith(QLatin1Char('-')) ? std::numeric_limits<int>::min()
                                                     : std::numeric_limits<int>::max();
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

QString default_output_folder()
{
    const QString home = QDir::homePath();
    QString pictures = QDir::cleanPath(system_pictures_folder());
    // A relative folder would put captures in the working folder, the home folder itself
    // among the user's own files: both count as none named. (QDir compares as the file system
    // does: without case on Windows.)
    if (pictures.isEmpty() || QDir::isRelativePath(pictures) || QDir(pictures) == QDir(home))
        pictures = QDir(home).filePath(QStringLiteral("Pictures"));
    return QDir(pictures).filePath(QStringLiteral("Screenshots"));
}

QString output_folder_value(const QVariant &value)
{
    const QString folder = value.toString();
    if (folder.trimmed().isEmpty())
        return default_output_folder();
    return QDir::fromNativeSeparators(folder);
}
