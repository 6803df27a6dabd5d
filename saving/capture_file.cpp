#include "capture_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStorageInfo>
#include <QTemporaryFile>

#include <algorithm>

#include "capture_names.h"
#include "file_claim.h"
#include "output_folder.h"
#include "save_steps.h"

namespace {

// A full disk often shows only as a short write that the file itself does not flag as an
// error, so the free space is asked for as well.
bool disk_nearly_full(const QString &folder, qint64 needed)
{
    QStorageInfo storage(folder);
    return storage.isValid() && storage.bytesAvailable() < std::max<qint64>(needed, 1 << 20);
}

SaveFailure open_failure(const QTemporaryFile &temp, const QString &folder)
{
    using Cause = SaveFailure::Cause;
    if (!QFileInfo(folder).isDir())
        return {.cause = Cause::FolderMissing, .path = folder};
    if (QStorageInfo(folder).isReadOnly())
        return {.cause = Cause::ReadOnlyDrive, .path = folder};
    if (!QFileInfo(folder).isWritable())
        return {.cause = Cause::NoPermission, .path = folder};
    if (disk_nearly_full(folder, 0))
        return {.cause = Cause::DiskFull, .path = folder};
    return {.cause = Cause::FolderUnwritable, .path = folder, .detail = temp.errorString()};
}

// disk_full is judged while the partial file was still there, as the write saw the disk; the
// free space is read now, with it gone, since that is what the user has to make room from.
SaveFailure write_failure(const PngFailure &error, const QString &folder, bool disk_full)
{
    if (disk_full)
        return {.cause = SaveFailure::Cause::DiskFullWhileWriting,
                .path = folder,
                .free_kib = QStorageInfo(folder).bytesAvailable() / 1024};
    return {.cause = SaveFailure::Cause::WriteFailed, .path = folder, .png = error};
}

QString temporary_template(const QString &folder)
{
    // In the target folder, so that the final claim never crosses devices.
    return QDir(folder).filePath(QStringLiteral(".quendrix-XXXXXX.part"));
}

// Writes image completely into a new hidden file in folder and closes it; *part_path names it.
// Cause::None, or why not (then nothing is left behind).
SaveFailure write_part(const PixelBuffer &image, const QString &folder, const CaptureInfo &info,
                       QString *part_path)
{
    save_step("open the temporary file");
    QTemporaryFile temp(temporary_template(folder));
    if (!temp.open())
        return open_failure(temp, folder);
    save_step("write the temporary file");
    PngFailure error = write_png(image, &temp, png_text_chunks(info));
    if (!error.failed() && !temp.flush())
        error = {PngFailure::Cause::Device, temp.errorString()};
    if (!error.failed()) {
        give_usual_permissions(temp);
        temp.close();
        if (temp.error() != QFileDevice::NoError)
            error = {PngFailure::Cause::Device, temp.errorString()};
    }
    if (error.failed()) {
        const bool disk_full = disk_nearly_full(folder, image.stride() * image.height());
        temp.remove();
        return write_failure(error, folder, disk_full);
    }
    // QTemporaryFile::close() keeps its handle open, and Windows renames no open file: the
    // object goes at the end of this scope, and the file stays until it is claimed or removed.
    *part_path = temp.fileName();
    temp.setAutoRemove(false);
    return {};
}

SaveFailure claim_failure(const SystemError &claim_error, const QString &path)
{
    return {.cause = SaveFailure::Cause::ClaimFailed, .path = path, .system = claim_error};
}

} // namespace

SavedCapture save_capture(const PixelBuffer &image, const QString &folder,
                          const std::function<QString()> &next_path, const CaptureInfo &info)
{
    // Before the name is chosen, so that a placeholder a killed save left gives its name back;
    // and before this save has a temporary file that a dead claim's could be mistaken for.
    remove_dead_claims(folder);
    QString part_path;
    if (const SaveFailure error = write_part(image, folder, info, &part_path); error.failed())
        return {QString(), error};
    auto remove_part = qScopeGuard([&part_path] { QFile::remove(part_path); });

    // A name can be taken between looking and claiming (another copy of the program, another
    // tool): then the next free one is tried; an existing file is never replaced.
    QString candidate = next_path();
    for (int attempt = 0; attempt < 10000; ++attempt) {
        bool taken = false;
        SystemError claim_error;
        if (claim_file_name(part_path, candidate, &taken, &claim_error)) {
            remove_part.dismiss();
            return {candidate, {}};
        }
        if (!taken)
            return {QString(), claim_failure(claim_error, candidate)};
        candidate = next_path();
    }
    return {QString(), {.cause = SaveFailure::Cause::NoFreeName, .path = folder}};
}

SavedCapture save_capture(const PixelBuffer &image, const QString &folder, const QString &stamp,
                          const CaptureInfo &info)
{
    return save_capture(
        image, folder, [&] { return next_free_capture_path(folder, stamp); }, info);
}

SavedCapture save_capture_as(const PixelBuffer &image, const QString &path, const CaptureInfo &info)
{
    const QString target = QFileInfo(path).absoluteFilePath();
    const QString folder = QFileInfo(target).absolutePath();
    if (const FolderFailure made = make_output_folder(folder); made.failed())
        return {QString(), {.cause = SaveFailure::Cause::Folder, .path = folder, .folder = made}};
    remove_dead_claims(folder);
    // Checked first only to spare the work; the claim below is what guarantees it.
    if (capture_name_taken(target))
        return {QString(), {.cause = SaveFailure::Cause::NameTaken, .path = target}};
    QString part_path;
    if (const SaveFailure error = write_part(image, folder, info, &part_path); error.failed())
        return {QString(), error};
    auto remove_part = qScopeGuard([&part_path] { QFile::remove(part_path); });
    bool taken = false;
    SystemError claim_error;
    if (claim_file_name(part_path, target, &taken, &claim_error)) {
        remove_part.dismiss();
        return {target, {}};
    }
    if (taken)
        return {QString(), {.cause = SaveFailure::Cause::NameTaken, .path = target}};
    return {QString(), claim_failure(claim_error, target)};
}
