#include "saving/capture_file.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryFile>

#include <algorithm>

#include "platform/file_claim.h"
#include "saving/capture_names.h"
#include "saving/output_folder.h"

namespace {

// A full disk often shows only as a short write that the file itself does not flag as an
// error, so the free space is asked for as well.
bool disk_nearly_full(const QString &folder, qint64 needed)
{
    QStorageInfo storage(folder);
    return storage.isValid() && storage.bytesAvailable() < std::max<qint64>(needed, 1 << 20);
}

QString open_failure(const QTemporaryFile &temp, const QString &folder)
{
    const QString native = QDir::toNativeSeparators(folder);
    if (QStorageInfo(folder).isReadOnly())
        return QStringLiteral("読み取り専用のドライブには保存できません: %1").arg(native);
    if (!QFileInfo(folder).isWritable())
        return QStringLiteral("このフォルダに書き込む権限がありません: %1").arg(native);
    if (disk_nearly_full(folder, 0))
        return QStringLiteral("ディスクの空き容量が足りません: %1").arg(native);
    return QStringLiteral("フォルダに書き込めません（%1）: %2").arg(temp.errorString(), native);
}

QString write_failure(const QString &error, const QString &folder, const QImage &image)
{
    const QString native = QDir::toNativeSeparators(folder);
    if (disk_nearly_full(folder, image.sizeInBytes()))
        return QStringLiteral("ディスクの空き容量が足りません（残り %1 KB）: %2")
            .arg(QStorageInfo(folder).bytesAvailable() / 1024)
            .arg(native);
    return QStringLiteral("ファイルを書き込めません（%1）: %2").arg(error, native);
}

} // namespace

SavedCapture save_capture(const QImage &image, const QString &folder, const QString &stamp,
                          const CaptureInfo &info)
{
    if (const QString failure = make_output_folder(folder); !failure.isEmpty())
        return {QString(), failure};
    // The temporary file sits in the target folder, so the final claim never crosses devices.
    QTemporaryFile temp(QDir(folder).filePath(QStringLiteral(".quendrix-XXXXXX.part")));
    if (!temp.open())
        return {QString(), open_failure(temp, folder)};
    QString error = write_png(image, &temp, png_text_chunks(info));
    if (error.isEmpty() && !temp.flush())
        error = temp.errorString();
    if (error.isEmpty()) {
        temp.close();
        if (temp.error() != QFileDevice::NoError)
            error = temp.errorString();
    }
    // The partial file is still there while the free space is asked for; it goes with temp.
    if (!error.isEmpty())
        return {QString(), write_failure(error, folder, image)};

    // A name can be taken between looking and claiming (another copy of the program, another
    // tool): then the next counter is tried; an existing file is never replaced.
    QString candidate = next_free_capture_path(folder, stamp);
    for (int attempt = 0; attempt < 10000; ++attempt) {
        bool taken = false;
        QString claim_error;
        if (claim_file_name(temp.fileName(), candidate, &taken, &claim_error)) {
            temp.setAutoRemove(false);
            return {candidate, QString()};
        }
        if (!taken)
            return {QString(), QStringLiteral("ファイル名を確定できません（%1）: %2")
                                   .arg(claim_error, QDir::toNativeSeparators(candidate))};
        candidate = next_free_capture_path(folder, stamp);
    }
    return {QString(), QStringLiteral("空いているファイル名がありません: %1")
                           .arg(QDir::toNativeSeparators(folder))};
}
