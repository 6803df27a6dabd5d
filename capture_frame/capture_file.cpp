#include "capture_file.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include "platform/file_claim.h"

QString capture_file_name(const QString &stamp, int counter)
{
    if (counter <= 0)
        return stamp + QStringLiteral(".png");
    return stamp + QStringLiteral("_") +
           QStringLiteral("%1").arg(counter, 3, 10, QLatin1Char('0')) + QStringLiteral(".png");
}

QString capture_time_stamp(const QDateTime &time)
{
    return time.toString(QStringLiteral("yyyyMMdd_HHmmss"));
}

QString next_free_capture_path(const QString &folder, const QString &stamp)
{
    const QDir dir(folder);
    for (int counter = 0;; ++counter) {
        const QString candidate = dir.filePath(capture_file_name(stamp, counter));
        // exists() is false for a dangling symlink, which would still block the name.
        if (!QFileInfo(candidate).exists() && QFileInfo(candidate).symLinkTarget().isEmpty())
            return candidate;
    }
}

QString make_output_folder(const QString &folder)
{
    const QString native = QDir::toNativeSeparators(folder);
    const QFileInfo info(folder);
    if (info.isDir())
        return QString();
    if (info.exists())
        return QStringLiteral("保存先がフォルダではなくファイルです: %1").arg(native);
    // Find the first entry of the path that exists but is no folder: that is why mkpath fails.
    QString parent = QFileInfo(folder).absolutePath();
    while (!QFileInfo(parent).exists() && QFileInfo(parent).absolutePath() != parent)
        parent = QFileInfo(parent).absolutePath();
    if (QFileInfo(parent).exists() && !QFileInfo(parent).isDir())
        return QStringLiteral("フォルダの途中にファイルがあります: %1")
            .arg(QDir::toNativeSeparators(parent));
    if (!QDir().mkpath(folder))
        return QStringLiteral(
                   "フォルダを作成できません（書き込み権限がないか、名前が長すぎます）: %1")
            .arg(native);
    return QString();
}

SavedCapture save_capture(const QImage &image, const QString &folder, const QString &stamp,
                          const CaptureInfo &info)
{
    const QString native_folder = QDir::toNativeSeparators(folder);
    // The temporary file sits in the target folder, so the final claim never crosses devices.
    QTemporaryFile temp(QDir(folder).filePath(QStringLiteral(".quendrix-XXXXXX.part")));
    if (!temp.open())
        return {QString(), QStringLiteral("フォルダに書き込めません（%1）: %2")
                               .arg(temp.errorString(), native_folder)};
    QString error = write_png(image, &temp, info);
    if (error.isEmpty() && !temp.flush())
        error = temp.errorString();
    if (!error.isEmpty())
        return {QString(),
                QStringLiteral("ファイルを書き込めません（%1）: %2").arg(error, native_folder)};
    temp.close();
    if (temp.error() != QFileDevice::NoError)
        return {QString(), QStringLiteral("ファイルを書き込めません（%1）: %2")
                               .arg(temp.errorString(), native_folder)};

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
    return {QString(), QStringLiteral("空いているファイル名がありません: %1").arg(native_folder)};
}
