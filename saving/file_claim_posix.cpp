#include "file_claim.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

SystemError errno_error(int code)
{
    return {code, QString::fromLocal8Bit(std::strerror(code))};
}

} // namespace

bool claim_file_name(const QString &temp_path, const QString &final_path, bool *already_exists,
                     SystemError *error)
{
    *already_exists = false;
    const QByteArray from = QFile::encodeName(temp_path);
    const QByteArray to = QFile::encodeName(final_path);
    // The temporary file was made private; the capture gets the user's usual permissions.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(from.constData(), 0666 & ~mask);
    // link() creates the name only if it does not exist yet: the check and the claim are one.
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return true;
    }
    if (errno == EEXIST) {
        *already_exists = true;
        *error = errno_error(errno);
        return false;
    }
#ifdef RENAME_NOREPLACE
    // File systems without hard links (FAT, some network mounts) may still rename without
    // replacing, again in one step.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST) {
        *already_exists = true;
        *error = errno_error(errno);
        return false;
    }
#endif
    // Last resort: claim the name with an empty file of our own, then rename the finished file
    // over that placeholder.
    const int fd = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        *already_exists = errno == EEXIST;
        *error = errno_error(errno);
        return false;
    }
    ::close(fd);
    if (::rename(from.constData(), to.constData()) != 0) {
        *error = errno_error(errno);
        ::unlink(to.constData());
        return false;
    }
    return true;
}
