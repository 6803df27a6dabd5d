#pragma once

#include <QString>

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
