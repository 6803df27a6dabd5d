#include "capture_names.h"

#include <QDir>
#include <QFileInfo>

bool capture_name_taken(const QString &path)
{
    // exists() is false for a dangling symlink, which would still block the name. Asked in this
    // order, one look at the entry answers both for a free name.
    const QFileInfo entry(path);
    return entry.isSymLink() || entry.exists();
}

QString capture_file_name(const QString &stamp, int counter)
{
    if (counter <= 0)
        return stamp + QStringLiteral(".png");
    return stamp + QStringLiteral("_") +
           QStringLiteral("%1").arg(counter, 3, 10, QLatin1Char('0')) + QStringLiteral(".png");
}

QString capture_time_stamp(const QDateTime &time)
{
    return time.toString(QStringLiteral("yyyyMMdd_HHmmss"));
}

QString next_free_capture_path(const QString &folder, const QString &stamp)
{
    const QDir dir(folder);
    for (int counter = 0;; ++counter) {
        const QString candidate = dir.filePath(capture_file_name(stamp, counter));
        if (!capture_name_taken(candidate))
            return candidate;
    }
}
