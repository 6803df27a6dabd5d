#include "file_claim.h"

#include <QDir>
#include <QFileInfo>

#include <string>

#include "save_steps.h"
#include "win32_layer.h"

bool claim_file_name(const QString &temp_path, const QString &final_path, bool *already_exists,
                     SystemError *error)
{
    *already_exists = false;
    const std::wstring from = QDir::toNativeSeparators(temp_path).toStdWString();
    const std::wstring to = QDir::toNativeSeparators(final_path).toStdWString();
    win32::SystemError refusal;
    save_step("move without replacing");
    if (win32::move_file_no_replace(from.c_str(), to.c_str(), &refusal))
        return true;
    *already_exists = QFileInfo::exists(final_path);
    *error = {qint64(refusal.code), QString::fromStdString(refusal.text)};
    return false;
}

// Windows makes no file without a name.
std::optional<bool> claim_unnamed_file(const QFileDevice &, const QString &, bool *, SystemError *)
{
    return std::nullopt;
}

// A new file takes its folder's inherited permissions on Windows, the temporary one included.
void give_usual_permissions(QFileDevice &) {}

// A move without replacing is one step on every Windows file system, FAT too: no claim
// leaves anything to clear.
void remove_dead_claims(const QString &) {}
