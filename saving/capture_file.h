#pragma once

#include <QString>

#include <functional>

#include "capture_metadata.h"
#include "png_writer.h"
#include "save_failure.h"

class PendingSave;

// Writes image as a new PNG in folder, made where missing, under the name next_path gives: it is
// asked after the file is written, and again whenever another program took that name meanwhile. The
// file is written completely under a temporary name and then claimed in one step, so no file is
// ever replaced and no half-written file ever carries a final name. On failure nothing of the file
// is left behind; where a file system makes the claim hold the name with an empty placeholder for a
// moment, this save first clears away what a save killed in that moment left.
SavedCapture save_capture(const PixelBuffer &image, const QString &folder,
                          const std::function<QString()> &next_path, const CaptureInfo &info);

// The same into the folder of a save begun already (PendingSave).
SavedCapture save_capture(const PixelBuffer &image, PendingSave &pending,
                          const std::function<QString()> &next_path, const CaptureInfo &info);

// The same under the first free name of the stamp's series (next_free_capture_path).
SavedCapture save_capture(const PixelBuffer &image, const QString &folder, const QString &stamp,
                          const CaptureInfo &info);

// Writes image as a new PNG at exactly path, in the same way; fails, leaving it untouched, when
// path exists. Missing folders on the way are created.
SavedCapture save_capture_as(const PixelBuffer &image, const QString &path,
                             const CaptureInfo &info);

// The same three for Qt's images, of any format (capture_file_image.cpp, the one file
// here that needs Qt's GUI).
SavedCapture save_capture(const QImage &image, const QString &folder,
                          const std::function<QString()> &next_path, const CaptureInfo &info);
SavedCapture save_capture(const QImage &image, const QString &folder, const QString &stamp,
                          const CaptureInfo &info);
SavedCapture save_capture_as(const QImage &image, const QString &path, const CaptureInfo &info);
