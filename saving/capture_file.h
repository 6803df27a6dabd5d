#pragma once

#include <QString>

#include <functional>

#include "capture_metadata.h"
#include "file_claim.h"
#include "output_folder.h"
#include "png_writer.h"

// Why a capture could not be saved; the messages unit puts it into words. path is the folder
// or the file the cause is about.
struct SaveFailure
{
    enum class Cause {
        None,
        Folder,               // folder: why the folder could not be made
        FolderMissing,        // no temporary file could be made, because:
        ReadOnlyDrive,        //
        NoPermission,         //
        DiskFull,             //
        FolderUnwritable,     // detail: the file's own error text
        DiskFullWhileWriting, // free_kib: what was left
        WriteFailed,          // png: why the PNG could not be written
        ClaimFailed,          // system: why the final name could not be given
        NameTaken,            // the exact file asked for exists
        NoFreeName,           // every name of the series was taken meanwhile
    };

    Cause cause = Cause::None;
    QString path = {};
    QString detail = {};
    qint64 free_kib = 0;
    FolderFailure folder = {};
    PngFailure png = {};
    SystemError system = {};

    bool failed() const { return cause != Cause::None; }
};

struct SavedCapture
{
    QString path;             // the final file, empty on failure
    SaveFailure failure = {}; // why there is none
};

// Writes image as a new PNG in folder, which must exist (make_output_folder), under the name
// next_path gives: it is asked after the file is written, and again whenever another program
// took that name meanwhile. The file is written completely under a temporary name and then
// claimed in one step, so no file is ever replaced and no half-written file ever carries a
// final name. On failure nothing of the file is left behind; where a file system makes the
// claim hold the name with an empty placeholder for a moment, this save first clears away
// what a save killed in that moment left.
SavedCapture save_capture(const PixelBuffer &image, const QString &folder,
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
