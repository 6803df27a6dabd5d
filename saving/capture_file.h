#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>

#include "png/png_writer.h"

// The file name for a time stamp: "stamp.png", or "stamp_001.png" and up for counter >= 1.
QString capture_file_name(const QString &stamp, int counter);

// "%Y%m%d_%H%M%S" of a local time.
QString capture_time_stamp(const QDateTime &time);

// The first name of the stamp's series that no entry in folder has.
QString next_free_capture_path(const QString &folder, const QString &stamp);

struct SavedCapture
{
    QString path;  // the final file, empty on failure
    QString error; // why there is none
};

// Creates folder with every missing parent, then writes image as a new PNG there under the
// first free name of the stamp's series. The file is written completely under a temporary name
// and then claimed in one step, so no file is ever replaced and no half-written file ever
// carries a final name. On failure nothing of the file is left behind.
SavedCapture save_capture(const QImage &image, const QString &folder, const QString &stamp,
                          const CaptureInfo &info);

// Makes sure folder exists, creating every missing parent; empty on success, else why not.
QString make_output_folder(const QString &folder);
