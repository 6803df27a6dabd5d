#include "output_folder.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "pictures_folder.h"

QString default_output_folder()
{
    const QString home = QDir::homePath();
    QString pictures = QDir::cleanPath(system_pictures_folder());
    // A relative folder would put captures in the working folder, the home folder itself
    // among the user's own files: both count as none named. (QDir compares as the file system
    // does: without case on Windows.)
    if (pictures.isEmpty() || QDir::isRelativePath(pictures) || QDir(pictures) == QDir(home))
        pictures = QDir(home).filePath(QStringLiteral("Pictures"));
    return QDir(pictures).filePath(QStringLiteral("Screenshots"));
}

namespace {

// The cause of a failed folder creation, in the words the user reads.
QString folder_error_cause(const std::error_code &code)
{
    if (code == std::errc::permission_denied || code == std::errc::operation_not_permitted)
        return QStringLiteral("書き込む権限がありません");
    if (code == std::errc::read_only_file_system)
        return QStringLiteral("読み取り専用のドライブです");
    if (code == std::errc::filename_too_long)
        return QStringLiteral("名前が長すぎます");
    if (code == std::errc::no_space_on_device)
        return QStringLiteral("ディスクの空き容量が足りません");
    return QString::fromLocal8Bit(code.message());
}

bool has_overlong_name(const QString &path)
{
    const QStringList names = QDir::fromNativeSeparators(path).split(QLatin1Char('/'));
    return std::any_of(names.cbegin(), names.cend(),
                       [](const QString &name) { return name.size() > 255; });
}

} // namespace

QString make_output_folder(const QString &folder)
{
    const QString native = QDir::toNativeSeparators(folder);
    const QFileInfo info(folder);
    if (info.isDir())
        return QString();
    if (info.exists())
        return QStringLiteral("保存先がフォルダではなくファイルです: %1").arg(native);
    // Find the first entry of the path that exists but is no folder: that is why creation fails.
    QString parent = QFileInfo(folder).absolutePath();
    while (!QFileInfo(parent).exists() && QFileInfo(parent).absolutePath() != parent)
        parent = QFileInfo(parent).absolutePath();
    if (QFileInfo(parent).exists() && !QFileInfo(parent).isDir())
        return QStringLiteral("フォルダの途中にファイルがあります: %1")
            .arg(QDir::toNativeSeparators(parent));
    // std::filesystem says why a folder can't be made, which QDir::mkpath does not.
    std::error_code code;
    std::filesystem::create_directories(std::filesystem::path(folder.toStdU16String()), code);
    if (code || !QFileInfo(folder).isDir()) {
        QString cause = code ? folder_error_cause(code) : QStringLiteral("原因不明");
        // Windows reports a name over its 255 characters as a missing path.
        if (has_overlong_name(folder))
            cause = folder_error_cause(std::make_error_code(std::errc::filename_too_long));
        return QStringLiteral("フォルダを作成できません（%1）: %2").arg(cause, native);
    }
    return QString();
}
