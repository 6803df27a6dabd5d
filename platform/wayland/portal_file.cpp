#include "portal_file.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "app_constants.h"

namespace {

// File times come from the kernel's coarse clock, which lags the precise one by up to a tick:
// a file written right after the request may look a few milliseconds older.
constexpr qint64 CLOCK_SLACK_MS = 50;

// A descriptor closed when it goes out of scope.
class Descriptor
{
public:
    explicit Descriptor(int fd) : _fd(fd) {}
    ~Descriptor()
    {
        if (_fd >= 0)
            ::close(_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return _fd; }
    bool valid() const { return _fd >= 0; }

private:
    int _fd;
};

qint64 milliseconds(const struct statx_timestamp &time)
{
    return qint64(time.tv_sec) * 1000 + time.tv_nsec / 1000000;
}

// Whether the open file is a PNG that this program saved: every capture names it as the
// software that made it.
bool is_own_capture(int fd)
{
    static const char signature[] = "\x89PNG\r\n\x1a\n";
    char head[8];
    if (::pread(fd, head, sizeof head, 0) != qint64(sizeof head) ||
        std::memcmp(head, signature, sizeof head) != 0)
        return false;
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return false;
    QImageReader reader(&file, "png");
    return reader.text(QStringLiteral("Software")) == QLatin1String(APP_NAME);
}

} // namespace

PortalFileVerdict remove_portal_file(const QString &path, const QDateTime &request_start)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isAbsolute() || info.fileName().isEmpty())
        return PortalFileVerdict::NotAbsolute;
    const QByteArray folder_name = QFile::encodeName(info.path());
    const QByteArray name = QFile::encodeName(info.fileName());
    const Descriptor folder(::open(folder_name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid())
        return PortalFileVerdict::Missing;

    struct stat named;
    if (::fstatat(folder.get(), name.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0)
        return PortalFileVerdict::Missing;
    if (S_ISLNK(named.st_mode))
        return PortalFileVerdict::Link;
    if (!S_ISREG(named.st_mode))
        return PortalFileVerdict::NotRegular;
    // Opened without following a link and without waiting on a pipe that took the name since.
    const Descriptor file(
        ::openat(folder.get(), name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.valid())
        return errno == ELOOP ? PortalFileVerdict::Link : PortalFileVerdict::Missing;
    struct statx opened;
    if (::statx(file.get(), "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &opened) != 0)
        return PortalFileVerdict::Missing;
    if (!S_ISREG(opened.stx_mode))
        return PortalFileVerdict::NotRegular;
    if (opened.stx_uid != ::geteuid())
        return PortalFileVerdict::OtherOwner;
    if (opened.stx_nlink != 1)
        return PortalFileVerdict::MoreNames;
    const struct statx_timestamp &created =
        (opened.stx_mask & STATX_BTIME) ? opened.stx_btime : opened.stx_mtime;
    if (milliseconds(created) < request_start.toMSecsSinceEpoch() - CLOCK_SLACK_MS)
        return PortalFileVerdict::Older;
    if (is_own_capture(file.get()))
        return PortalFileVerdict::OwnOutput;

    // The name still means the file that was checked.
    struct stat now;
    if (::fstatat(folder.get(), name.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
        now.st_dev != named.st_dev || now.st_ino != named.st_ino ||
        makedev(opened.stx_dev_major, opened.stx_dev_minor) != named.st_dev ||
        opened.stx_ino != named.st_ino)
        return PortalFileVerdict::Replaced;
    if (::unlinkat(folder.get(), name.constData(), 0) != 0)
        return PortalFileVerdict::RemovalFailed;
    return PortalFileVerdict::Removed;
}
