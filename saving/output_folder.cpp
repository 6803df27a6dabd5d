#include "output_folder.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

// The cause of a failed folder creation: one the user can act on, or the system's words.
FolderFailure not_created(const QString &folder, const std::error_code &code)
{
    using Reason = FolderFailure::Reason;
    const auto failure = [&folder](Reason reason, const QString &detail = QString()) {
        return FolderFailure{FolderFailure::Cause::NotCreated, folder, reason, detail};
    };
    if (code == std::errc::permission_denied || code == std::errc::operation_not_permitted)
        return failure(Reason::NoPermission);
    if (code == std::errc::read_only_file_system)
        return failure(Reason::ReadOnly);
    if (code == std::errc::filename_too_long)
        return failure(Reason::NameTooLong);
    if (code == std::errc::no_space_on_device)
        return failure(Reason::DiskFull);
    return failure(Reason::System, QString::fromLocal8Bit(code.message()));
}

bool has_overlong_name(const QString &path)
{
    const QStringList names = QDir::fromNativeSeparators(path).split(QLatin1Char('/'));
    return std::any_of(names.cbegin(), names.cend(),
                       [](const QString &name) { return name.size() > 255; });
}

} // namespace

FolderFailure make_output_folder(const QString &folder)
{
    const QFileInfo info(folder);
    if (info.isDir())
        return {};
    if (info.exists())
        return {FolderFailure::Cause::IsFile, folder};
    // Find the first entry of the path that exists but is no folder: that is why creation fails.
    QString parent = QFileInfo(folder).absolutePath();
    while (!QFileInfo(parent).exists() && QFileInfo(parent).absolutePath() != parent)
        parent = QFileInfo(parent).absolutePath();
    if (QFileInfo(parent).exists() && !QFileInfo(parent).isDir())
        return {FolderFailure::Cause::FileInPath, parent};
    // std::filesystem says why a folder can't be made, which QDir::mkpath does not.
    std::error_code code;
    std::filesystem::create_directories(std::filesystem::path(folder.toStdU16String()), code);
    if (code || !QFileInfo(folder).isDir()) {
        // Windows reports a name over its 255 characters as a missing path.
        if (has_overlong_name(folder))
            return not_created(folder, std::make_error_code(std::errc::filename_too_long));
        if (code)
            return not_created(folder, code);
        return {FolderFailure::Cause::NotCreated, folder};
    }
    return {};
}
