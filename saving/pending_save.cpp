#include "pending_save.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryFile>

#include <algorithm>

#include "file_claim.h"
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

} // namespace

PendingSave::PendingSave(const QString &folder) : _folder(folder)
{
    if (const FolderFailure made = make_output_folder(folder); made.failed()) {
        _failure = {.cause = SaveFailure::Cause::Folder, .path = folder, .folder = made};
        return;
    }
    // Before the name is chosen, so that a placeholder a killed save left gives its name back;
    // and before this save has a temporary file that a dead claim's could be mistaken for.
    remove_dead_claims(folder);
    save_step("open the temporary file");
    // Where the system allows, a file without a name until it is written.
    _temp = std::make_unique<QTemporaryFile>(temporary_template(folder));
    if (!_temp->open()) {
        _failure = open_failure(*_temp, folder);
        _temp.reset();
        return;
    }
    give_usual_permissions(*_temp);
}

PendingSave::~PendingSave()
{
    if (!_part_path.isEmpty())
        QFile::remove(_part_path);
}

SaveFailure PendingSave::write(const PixelBuffer &image, const CaptureInfo &info)
{
    if (_failure.failed())
        return _failure;
    if (!_temp || _written)
        return {.cause = SaveFailure::Cause::FolderUnwritable, .path = _folder};
    save_step("write the temporary file");
    PngFailure error = write_png(image, _temp.get(), png_text_chunks(info));
    if (!error.failed() && !_temp->flush())
        error = {PngFailure::Cause::Device, _temp->errorString()};
    if (error.failed()) {
        const bool disk_full = disk_nearly_full(_folder, image.stride() * image.height());
        _temp->remove();
        _temp.reset();
        return write_failure(error, _folder, disk_full);
    }
    _written = true;
    return {};
}

bool PendingSave::claim(const QString &final_path, bool *already_exists, SystemError *error)
{
    *already_exists = false;
    if (!_written)
        return false;
    if (_temp) {
        if (const std::optional<bool> claimed =
                claim_unnamed_file(*_temp, final_path, already_exists, error)) {
            if (*claimed)
                _temp.reset();
            return *claimed;
        }
        _name_part();
        if (_part_path.isEmpty()) {
            *error = {0, _temp ? _temp->errorString() : QString()};
            return false;
        }
    }
    if (!claim_file_name(_part_path, final_path, already_exists, error))
        return false;
    _part_path.clear();
    return true;
}

void PendingSave::_name_part()
{
    _temp->close();
    // Where the name could not be given, Qt answers with its template.
    const QString name = _temp->fileName();
    if (_temp->error() != QFileDevice::NoError || !QFileInfo::exists(name))
        return;
    _part_path = name;
    // QTemporaryFile::close() keeps its handle open, and Windows renames no open file: the
    // object goes now, and the file stays until it is claimed or removed.
    _temp->setAutoRemove(false);
    _temp.reset();
}
