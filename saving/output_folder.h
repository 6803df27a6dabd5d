#pragma once

#include <QString>

// Why an output folder could not be made; the messages unit puts it into words.
struct FolderFailure
{
    enum class Cause {
        None,
        IsFile,     // path: a file stands where the folder should be
        FileInPath, // path: the file on the way to it
        NotCreated, // path: the folder; reason says why
    };
    enum class Reason { Unknown, NoPermission, ReadOnly, NameTooLong, DiskFull, System };

    Cause cause = Cause::None;
    QString path = {};
    Reason reason = Reason::Unknown;
    QString detail = {}; // for Reason::System: the system's own words

    bool failed() const { return cause != Cause::None; }
};

// Makes sure folder exists, creating every missing parent; Cause::None on success.
FolderFailure make_output_folder(const QString &folder);
