/*
 * Builds the Japanese sentences for capture results and failures. The plain functions return a
 * fixed sentence or fill in a name, a number or a reason that is already in words. The reason
 * overloads turn a failure into text, and the one for saving calls those for folders, PNGs and
 * system errors to set their words inside its own. Nothing is kept between calls, and where a
 * failure has a cause, None gives an empty string.
 */
#include "messages.h"

#include <QDir>

#include "app_constants.h"
#include "capture_file.h"
#include "file_claim.h"
#include "output_folder.h"
#include "png_writer.h"

namespace messages {

namespace {

QString native(const QString &path)
{
    // For display: on Windows the slashes become backslashes, elsewhere the path stays as it is.
    return QDir::toNativeSeparators(path);
}

// Why a folder could not be made, the part in brackets.
QString folder_reason(const FolderFailure &failure)
{
    // There is no default label, so a compiler that checks enum switches can point out a reason
    // added without words. Such a value would end at the text for an unknown cause below, as
    // Unknown does.
    switch (failure.reason) {
    case FolderFailure::Reason::NoPermission:
        return QStringLiteral("書き込む権限がありません");
    case FolderFailure::Reason::ReadOnly:
        return QStringLiteral("読み取り専用のドライブです");
    case FolderFailure::Reason::NameTooLong:
        return QStringLiteral("名前が長すぎます");
    case FolderFailure::Reason::DiskFull:
        return QStringLiteral("ディスクの空き容量が足りません");
    case FolderFailure::Reason::System:
        // The detail goes in unchanged, even when it is empty.
        return failure.detail;
    case FolderFailure::Reason::Unknown:
        break;
    }
    return QStringLiteral("原因不明");
}

} // namespace

QString saved(const QString &file_name)
{
    return QStringLiteral("保存しました: ") + file_name;
}

QString copied()
{
    return QStringLiteral("クリップボードにコピーしました");
}

QString not_saved(const QString &why)
{
    return QStringLiteral("保存できませんでした: ") + why;
}

QString not_copied(const QString &why)
{
    return QStringLiteral("コピーできませんでした: ") + why;
}

QString device_size_note(QSize picture, qreal scale)
{
    if (scale == 1.0)
        return QString();
    // Three significant digits keep the scale short: 1.5 stays 1.5, and 1.3333 becomes 1.33. The
    // sizes are the picture's own pixels and are not multiplied by the scale here.
    return QStringLiteral("（画面の倍率 %1 のため実寸 %2 × %3）")
        .arg(QString::number(scale, 'g', 3))
        .arg(picture.width())
        .arg(picture.height());
}

QString no_picture()
{
    return QStringLiteral("画面の画像を取得できませんでした");
}

QString out_of_memory()
{
    return QStringLiteral("メモリが足りません");
}

QString no_clipboard()
{
    return QStringLiteral("クリップボードがありません");
}

QString position_unknown(const QString &platform)
{
    return QStringLiteral(
               "この環境（%1）では枠の画面上の位置が分からないため、キャプチャできません")
        .arg(platform);
}

QString window_library_missing(const QString &detail)
{
    return QStringLiteral("画面を表示する部分を読み込めません（%1）").arg(detail);
}

QString folder_dialog_caption()
{
    return QStringLiteral("保存先フォルダを選択");
}

QString size_out_of_range()
{
    // Built from the limits themselves, so the text follows when they change.
    return QString::number(MIN_CAPTURE_SIZE) + QStringLiteral("～") +
           QString::number(MAX_CAPTURE_SIZE) + QStringLiteral(" の整数を入力してください");
}

QString reason(const FolderFailure &failure)
{
    switch (failure.cause) {
    case FolderFailure::Cause::IsFile:
        return QStringLiteral("保存先がフォルダではなくファイルです: %1").arg(native(failure.path));
    case FolderFailure::Cause::FileInPath:
        return QStringLiteral("フォルダの途中にファイルがあります: %1").arg(native(failure.path));
    case FolderFailure::Cause::NotCreated:
        // Both strings go in with one arg call, so a %1 or %2 inside the detail or the path stays
        // as it is. With chained calls, the second could fill a place that came in with the first.
        return QStringLiteral("フォルダを作成できません（%1）: %2")
            .arg(folder_reason(failure), native(failure.path));
    case FolderFailure::Cause::None:
        break;
    }
    return QString();
}

QString reason(const PngFailure &failure)
{
    switch (failure.cause) {
    case PngFailure::Cause::EmptyImage:
        return QStringLiteral("画像が空です");
    case PngFailure::Cause::NoMemoryToConvert:
        return QStringLiteral("画像を変換するメモリがありません");
    case PngFailure::Cause::CompressionNotStarted:
        return QStringLiteral("圧縮を始められません");
    case PngFailure::Cause::CompressionFailed:
        return QStringLiteral("圧縮に失敗しました");
    case PngFailure::Cause::NoMemoryToCompress:
        return QStringLiteral("圧縮用のメモリを確保できません");
    case PngFailure::Cause::Device:
        return failure.detail;
    case PngFailure::Cause::None:
        break;
    }
    return QString();
}

QString reason(const SystemError &error)
{
    if (!error.text.isEmpty())
        return error.text;
    // Without text only the code is left: 5 gives "Windows のエラー 5".
    return QStringLiteral("Windows のエラー %1").arg(error.code);
}

QString reason(const SaveFailure &failure)
{
    const QString path = native(failure.path);
    switch (failure.cause) {
    case SaveFailure::Cause::Folder:
        // The folder's text brings its own path, so the one prepared above is not used.
        return reason(failure.folder);
    case SaveFailure::Cause::FolderMissing:
        return QStringLiteral("保存先のフォルダがありません: %1").arg(path);
    case SaveFailure::Cause::ReadOnlyDrive:
        return QStringLiteral("読み取り専用のドライブには保存できません: %1").arg(path);
    case SaveFailure::Cause::NoPermission:
        return QStringLiteral("このフォルダに書き込む権限がありません: %1").arg(path);
    case SaveFailure::Cause::DiskFull:
        return QStringLiteral("ディスクの空き容量が足りません: %1").arg(path);
    case SaveFailure::Cause::FolderUnwritable:
        return QStringLiteral("フォルダに書き込めません（%1）: %2").arg(failure.detail, path);
    case SaveFailure::Cause::DiskFullWhileWriting:
        // The number goes in first and can't contain a place marker, so the path, put in last, may
        // hold any characters.
        return QStringLiteral("ディスクの空き容量が足りません（残り %1 KB）: %2")
            .arg(failure.free_kib)
            .arg(path);
    case SaveFailure::Cause::WriteFailed:
        // The PNG's reason goes in the brackets: CompressionFailed gives "ファイルを書き込めません（圧縮に失敗しました）:
        // " and then the path.
        return QStringLiteral("ファイルを書き込めません（%1）: %2").arg(reason(failure.png), path);
    case SaveFailure::Cause::ClaimFailed:
        return QStringLiteral("ファイル名を確定できません（%1）: %2")
            .arg(reason(failure.system), path);
    case SaveFailure::Cause::NameTaken:
        return QStringLiteral("同じ名前のファイルがあります: %1").arg(path);
    case SaveFailure::Cause::NoFreeName:
        return QStringLiteral("空いているファイル名がありません: %1").arg(path);
    case SaveFailure::Cause::None:
        break;
    }
    return QString();
}

} // namespace messages
