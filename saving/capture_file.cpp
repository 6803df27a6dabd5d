/*
 * Saves a picture in two stages: a PendingSave takes the written PNG, then a claim gives it its
 * final name. The folder and stamp overloads lead to the one taking a PendingSave, which writes
 * once and tries names until a claim succeeds. save_capture_as has one fixed name and so claims
 * once. The result carries either the final path or a failure with an empty path.
 */
#include "capture_file.h"

#include <QFileInfo>

#include "capture_names.h"
#include "pending_save.h"

namespace {

SaveFailure claim_failure(const SystemError &claim_error, const QString &path)
{
    return {.cause = SaveFailure::Cause::ClaimFailed, .path = path, .system = claim_error};
}

} // namespace

SavedCapture save_capture(const PixelBuffer &image, PendingSave &pending,
                          const std::function<QString()> &next_path, const CaptureInfo &info)
{
    if (const SaveFailure error = pending.write(image, info); error.failed())
        return {QString(), error};

    // A name can be taken between looking and claiming (another copy of the program, another
    // tool): then the next free one is tried; an existing file is never replaced.
    QString candidate = next_path();
    // Bounds a next_path that keeps giving taken names: after 10000 refused claims the save fails
    // with NoFreeName.
    for (int attempt = 0; attempt < 10000; ++attempt) {
        bool taken = false;
        SystemError claim_error;
        if (pending.claim(candidate, &taken, &claim_error))
            return {candidate, {}};
        // Only a taken name is worth another round; any other refusal ends the save with the
        // system's error.
        if (!taken)
            return {QString(), claim_failure(claim_error, candidate)};
        candidate = next_path();
    }
    return {QString(), {.cause = SaveFailure::Cause::NoFreeName, .path = pending.folder()}};
}

SavedCapture save_capture(const PixelBuffer &image, const QString &folder,
                          const std::function<QString()> &next_path, const CaptureInfo &info)
{
    PendingSave pending(folder);
    return save_capture(image, pending, next_path, info);
}

SavedCapture save_capture(const PixelBuffer &image, const QString &folder, const QString &stamp,
                          const CaptureInfo &info)
{
    // Each call searches afresh from counter 0: with stamp.png and stamp_001.png present it gives
    // stamp_002.png.
    return save_capture(
        image, folder, [&] { return next_free_capture_path(folder, stamp); }, info);
}

SavedCapture save_capture_as(const PixelBuffer &image, const QString &path, const CaptureInfo &info)
{
    const QString target = QFileInfo(path).absoluteFilePath();
    PendingSave pending(QFileInfo(target).absolutePath());
    if (pending.failure().failed())
        return {QString(), pending.failure()};
    // Checked first only to spare the work; the claim below is what guarantees it.
    if (capture_name_taken(target))
        return {QString(), {.cause = SaveFailure::Cause::NameTaken, .path = target}};
    if (const SaveFailure error = pending.write(image, info); error.failed())
        return {QString(), error};
    bool taken = false;
    SystemError claim_error;
    if (pending.claim(target, &taken, &claim_error))
        return {target, {}};
    // Taken since the check above; no other name is tried, as the caller asked for this one.
    if (taken)
        return {QString(), {.cause = SaveFailure::Cause::NameTaken, .path = target}};
    return {QString(), claim_failure(claim_error, target)};
}
