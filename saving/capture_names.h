#pragma once

#include <QDateTime>
#include <QString>

// Whether an entry blocks the name path: a file, a folder or a dangling symlink.
bool capture_name_taken(const QString &path);

// The file name for a time stamp: "stamp.png", or "stamp_001.png" and up for counter >= 1.
QString capture_file_name(const QString &stamp, int counter);

// "%Y%m%d_%H%M%S" of a local time.
QString capture_time_stamp(const QDateTime &time);

// The first name of the stamp's series that no entry in folder has.
QString next_free_capture_path(const QString &folder, const QString &stamp);
