#include "file_claim.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "claim_record.h"
#include "save_steps.h"

namespace {

SystemError errno_error(int code)
{
    return {code, QString::fromLocal8Bit(std::strerror(code))};
}

bool taken(bool *already_exists, SystemError *error)
{
    *already_exists = true;
    *error = errno_error(EEXIST);
    return false;
}

// Last resort, where the file system neither links nor renames without replacing (some FUSE
// and network file systems): an empty placeholder of our own claims the name, then the
// finished file is renamed over it. A kill in between would leave the placeholder, so the
// claim is recorded first and the next save into the folder clears it away.
bool claim_through_placeholder(const QString &temp_path, const QString &final_path,
                               bool *already_exists, SystemError *error)
{
    const QByteArray from = QFile::encodeName(temp_path);
    const QByteArray to = QFile::encodeName(final_path);
    save_step("record the claim");
    const ClaimRecord record(temp_path, final_path);
    if (!record.ok()) {
        *error = record.error();
        return false;
    }
    save_step("make the placeholder");
    const int fd = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        *already_exists = errno == EEXIST;
        *error = errno_error(errno);
        return false;
    }
    ::close(fd);
    save_step("rename over the placeholder");
    if (::rename(from.constData(), to.constData()) != 0) {
        *error = errno_error(errno);
        ::unlink(to.constData());
        return false;
    }
    save_step("remove the record");
    return true;
}

// What the umask is, read where Linux shows it: setting it to learn it would change it for
// every thread of the process for a moment. Read with plain calls: through QFile the file's
// look-ups cost as much as the rest of a small capture's save.
std::optional<mode_t> current_umask()
{
    const int descriptor = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return std::nullopt;
    char status[8192];
    size_t size = 0;
    ssize_t got = 0;
    while (size < sizeof status - 1 &&
           (got = ::read(descriptor, status + size, sizeof status - 1 - size)) > 0)
        size += size_t(got);
    ::close(descriptor);
    status[size] = '\0';
    const char *line = std::strstr(status, "\nUmask:");
    if (!line)
        return std::nullopt;
    char *end = nullptr;
    const unsigned long mask = std::strtoul(line + 7, &end, 8);
    if (end == line + 7)
        return std::nullopt;
    return mode_t(mask & 0777);
}

} // namespace

bool claim_file_name(const QString &temp_path, const QString &final_path, bool *already_exists,
                     SystemError *error)
{
    *already_exists = false;
    const QByteArray from = QFile::encodeName(temp_path);
    const QByteArray to = QFile::encodeName(final_path);
    // link() creates the name only if it does not exist yet: the check and the claim are one.
    save_step("link the final name");
    if (::link(from.constData(), to.constData()) == 0) {
        save_step("remove the temporary name");
        ::unlink(from.constData());
        return true;
    }
    if (errno == EEXIST)
        return taken(already_exists, error);
#ifdef RENAME_NOREPLACE
    // File systems without hard links (FAT, exFAT) may still rename without replacing, again
    // in one step.
    save_step("rename without replacing");
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST)
        return taken(already_exists, error);
#endif
    return claim_through_placeholder(temp_path, final_path, already_exists, error);
}

std::optional<bool> claim_unnamed_file(const QFileDevice &file, const QString &final_path,
                                       bool *already_exists, SystemError *error)
{
    *already_exists = false;
    struct stat status;
    const int descriptor = file.handle();
    if (descriptor < 0 || ::fstat(descriptor, &status) != 0 || status.st_nlink != 0)
        return std::nullopt;
    // Linking a file by its descriptor needs a privilege; through /proc it needs none.
    const QByteArray from = "/proc/self/fd/" + QByteArray::number(descriptor);
    const QByteArray to = QFile::encodeName(final_path);
    save_step("link the final name");
    if (::linkat(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    if (errno == EEXIST)
        return taken(already_exists, error);
    // Without /proc, say: named first, the usual way tells what else is wrong.
    return std::nullopt;
}

void give_usual_permissions(QFileDevice &file)
{
    // Where the umask can't be read the file stays private, the safe side.
    if (const std::optional<mode_t> mask = current_umask())
        ::fchmod(file.handle(), 0666 & ~*mask);
}

void remove_dead_claims(const QString &folder)
{
    ClaimRecord::remove_dead(folder);
}
