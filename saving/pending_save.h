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

    // Writes image completely into the temporary file and closes it; *part_path then names it,
    // and it is the caller's to claim or remove. Cause::None, or why not (then nothing is left
    // behind). Once only.
    SaveFailure write(const PixelBuffer &image, const CaptureInfo &info, QString *part_path);

private:
    QString _folder;
    SaveFailure _failure;
    std::unique_ptr<QTemporaryFile> _temp;
};
