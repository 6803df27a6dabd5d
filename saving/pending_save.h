#pragma once

#include <QString>

#include <memory>

#include "capture_metadata.h"
#include "save_failure.h"

class PixelBuffer;
class QTemporaryFile;

// The part of a save into a folder that needs no picture yet: the folder made where missing,
// what killed saves left there cleared away, the temporary file opened with the permissions
// of the user's new files. The frame begins its save while its windows are away for the
// capture, so that once it has grabbed only encoding and claiming a name are left. A save
// begun and never written leaves nothing behind.
class PendingSave
{
public:
    explicit PendingSave(const QString &folder);
    ~PendingSave();
    PendingSave(const PendingSave &) = delete;
    PendingSave &operator=(const PendingSave &) = delete;

    const QString &folder() const { return _folder; }
    // Why the save can't go on, if it can't.
    const SaveFailure &failure() const { return _failure; }

    // Writes image completely into the temporary file. Cause::None, or why not (then nothing
    // is left behind). Once only.
    SaveFailure write(const PixelBuffer &image, const CaptureInfo &info);

    // Gives the written file the name final_path in one step, failing when final_path exists
    // (*already_exists: try another name); an existing file is never replaced. A file that
    // never had a name gets this one as its first.
    bool claim(const QString &final_path, bool *already_exists, SystemError *error);

private:
    // The temporary file under a name of its own, closed, for a claim by name.
    void _name_part();

    QString _folder;
    SaveFailure _failure;
    std::unique_ptr<QTemporaryFile> _temp;
    bool _written = false;
    // Once named, the file is removed by name unless claimed.
    QString _part_path;
};
