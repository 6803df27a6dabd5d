/*
 * Chooses the conversion by the type the variant really holds, so a bool, a list or an invalid
 * variant falls to the default branch and gives no value. Out-of-range integers are clamped to the
 * nearest int, while out-of-range floating-point values are refused.
 */
#include "setting_value.h"

#include <cmath>
#include <limits>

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
    case QMetaType::ULong:
        return saturate(value.toLongLong());
    case QMetaType::ULongLong: {
        // Kept apart from the other integers: above the qlonglong maximum, toLongLong() would turn
        // the value negative and saturate it to the wrong end.
        const qulonglong v = value.toULongLong();
        return v > qulonglong(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                               : int(v);
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = std::trunc(value.toDouble());
        // A value that no int can hold is as unreadable as garbage text.
        if (!std::isfinite(d) || d > std::numeric_limits<int>::max() ||
            d < std::numeric_limits<int>::min())
            return std::nullopt;
        return int(d);
    }
    case QMetaType::QString: {
        bool ok = false;
        // "3000000000" parses and saturates to 2147483647, but text beyond qlonglong fails like
        // "12.5" does and gives no value.
        const qlonglong v = value.toString().trimmed().toLongLong(&ok, 10);
        if (!ok)
            return std::nullopt;
        return saturate(v);
    }
    default:
        return std::nullopt;
    }
}
