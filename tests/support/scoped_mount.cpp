/*
 * Mounts file systems over test folders and undoes them. enter_private_namespace has to succeed
 * first: until then namespace_problem holds a text, and the three factories return it as an error
 * instead of mounting. After that tmpfs and read_only_bind come down to mount calls, while fat
 * formats an image file and serves it through a loop device or a fusefat child process. Each
 * ScopedMount records in _folder, _daemon and _image what its destructor undoes.
 */
#include "scoped_mount.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <linux/loop.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace {

QString namespace_problem = QStringLiteral("the test has not tried to mount anything");

// Reads errno, so it has to run before any other call can overwrite the failed one's value.
QString errno_text(const char *what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what),
                                        QString::fromLocal8Bit(std::strerror(errno)));
}

// Where a tool lives: on the search path, or in the system folders a non-root PATH may lack.
QString find_tool(const QString &name)
{
    const QString found = QStandardPaths::findExecutable(name);
    return found.isEmpty() ? QStandardPaths::findExecutable(name, {"/usr/sbin", "/sbin"}) : found;
}

// An empty FAT file system of size_bytes in a new image file; empty, or why not.
QString make_fat_image(const QString &image, qint64 size_bytes)
{
    const QString mkfs = find_tool(QStringLiteral("mkfs.vfat"));
    if (mkfs.isEmpty())
        return QStringLiteral("mkfs.vfat is not installed (dosfstools)");
    QFile file(image);
    // NewOnly makes open fail on an existing file. mkfs.vfat takes the size of the file system
    // from the file, so resize has to come first.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || !file.resize(size_bytes))
        return QStringLiteral("no image file %1: %2").arg(image, file.errorString());
    file.close();
    QProcess format;
    format.setProcessChannelMode(QProcess::MergedChannels);
    format.start(mkfs, {image});
    if (!format.waitForFinished(60000) || format.exitStatus() != QProcess::NormalExit ||
        format.exitCode() != 0)
        return QStringLiteral("mkfs.vfat failed: %1").arg(QString::fromLocal8Bit(format.readAll()));
    return QString();
}

// /proc/filesystems puts "nodev" before the tab for types that need no block device, so the line
// for vfat is a bare tab and the name.
bool kernel_has_vfat()
{
    QFile filesystems(QStringLiteral("/proc/filesystems"));
    return filesystems.open(QIODevice::ReadOnly) &&
           filesystems.readAll().split('\n').contains("\tvfat");
}

// Attaches image to a free loop device that goes away by itself once nothing holds it; the
// device's path, or empty with *error set. *loop stays open until the mount holds the device.
QByteArray attach_loop_device(const QString &image, int *loop, QString *error)
{
    const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    const int backing = ::open(QFile::encodeName(image).constData(), O_RDWR | O_CLOEXEC);
    QByteArray device;
    *loop = -1;
    // Another process may take the free device between the question and the attachment.
    for (int attempt = 0; attempt < 8 && control >= 0 && backing >= 0 && *loop < 0; ++attempt) {
        const int number = ::ioctl(control, LOOP_CTL_GET_FREE);
        if (number < 0)
            break;
        device = "/dev/loop" + QByteArray::number(number);
        *loop = ::open(device.constData(), O_RDWR | O_CLOEXEC);
        if (*loop >= 0 && ::ioctl(*loop, LOOP_SET_FD, backing) != 0) {
            ::close(*loop);
            *loop = -1;
        }
    }
    if (*loop < 0)
        *error = errno_text("attach a loop device");
    if (control >= 0)
        ::close(control);
    // An attached loop device keeps its own reference to the image file, so this descriptor is no
    // longer needed.
    if (backing >= 0)
        ::close(backing);
    if (*loop < 0)
        return QByteArray();
    // The zeroed offset and size limit map the whole file.
    loop_info64 info{};
    info.lo_flags = LO_FLAGS_AUTOCLEAR;
    // Without the autoclear flag a close would leave the device attached, so on failure it is
    // detached by hand.
    if (::ioctl(*loop, LOOP_SET_STATUS64, &info) != 0) {
        *error = errno_text("LOOP_SET_STATUS64");
        ::ioctl(*loop, LOOP_CLR_FD, 0);
        ::close(*loop);
        *loop = -1;
        return QByteArray();
    }
    return device;
}

// statfs reports on the file system now mounted at the folder, so the type changes once the FUSE
// mount is in place.
bool is_fuse_mount(const QString &folder)
{
    struct statfs status
    {
    };
    return ::statfs(QFile::encodeName(folder).constData(), &status) == 0 &&
           status.f_type == 0x65735546; // FUSE_SUPER_MAGIC
}

} // namespace

// The emptied fields leave the source's destructor nothing to unmount, stop or delete; _error is
// copied, so the source keeps its text.
ScopedMount::ScopedMount(ScopedMount &&other) noexcept
    : _folder(std::exchange(other._folder, QString())), _error(other._error),
      _image(std::exchange(other._image, QString())), _daemon(std::move(other._daemon))
{
}

bool ScopedMount::enter_private_namespace()
{
    if (::unshare(CLONE_NEWNS) != 0) {
        namespace_problem = errno_text("unshare(CLONE_NEWNS)");
        return false;
    }
    // Without this, mounts would still propagate back to the parent namespace.
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        namespace_problem = errno_text("mount --make-rprivate /");
        return false;
    }
    namespace_problem.clear();
    return true;
}

QString ScopedMount::unavailable_reason()
{
    return namespace_problem;
}

ScopedMount::~ScopedMount()
{
    // The order matters: MNT_DETACH takes the mount out of the tree even while files in it are
    // open, the driver then gets 10 seconds to finish before it is killed, and the image it reads
    // goes last.
    if (!_folder.isEmpty())
        ::umount2(QFile::encodeName(_folder).constData(), MNT_DETACH);
    // A FUSE driver ends by itself once its file system is unmounted.
    if (_daemon && !_daemon->waitForFinished(10000)) {
        _daemon->kill();
        _daemon->waitForFinished(10000);
    }
    if (!_image.isEmpty())
        QFile::remove(_image);
}

ScopedMount ScopedMount::tmpfs(const QString &folder, qint64 size_bytes, bool read_only)
{
    if (!unavailable_reason().isEmpty())
        return ScopedMount(folder, unavailable_reason());
    const QByteArray options = "size=" + QByteArray::number(size_bytes) + ",mode=0755";
    const unsigned long flags = read_only ? MS_RDONLY : 0;
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", flags,
                options.constData()) != 0)
        return ScopedMount(folder, errno_text("mount -t tmpfs"));
    return ScopedMount(folder, QString());
}

ScopedMount ScopedMount::read_only_bind(const QString &folder)
{
    if (!unavailable_reason().isEmpty())
        return ScopedMount(folder, unavailable_reason());
    const QByteArray path = QFile::encodeName(folder);
    if (::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) != 0)
        return ScopedMount(folder, errno_text("mount --bind"));
    // Created before the remount so that, if that fails, the destructor still undoes the bind
    // while ok() reports false.
    ScopedMount bound(folder, QString());
    // A bind mount takes the read-only flag only on a remount.
    if (::mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
        bound._error = errno_text("mount -o remount,bind,ro");
    return bound;
}

ScopedMount ScopedMount::fat(const QString &folder, qint64 size_bytes, FatDriver driver)
{
    if (!unavailable_reason().isEmpty())
        return ScopedMount(folder, unavailable_reason());
    if (driver == FatDriver::Kernel && !kernel_has_vfat())
        return ScopedMount(folder, QStringLiteral("this kernel has no vfat file system"));
    const QString fusefat = find_tool(QStringLiteral("fusefat"));
    if (driver == FatDriver::Fuse && fusefat.isEmpty())
        return ScopedMount(folder, QStringLiteral("fusefat is not installed"));
    const QFileInfo info(folder);
    // For /tmp/t/card the image is /tmp/t/.card.fat: beside the folder, since a mount over the
    // folder would hide a file inside it.
    const QString image = info.absolutePath() + QStringLiteral("/.") + info.fileName() + ".fat";
    if (const QString problem = make_fat_image(image, size_bytes); !problem.isEmpty()) {
        QFile::remove(image);
        return ScopedMount(folder, problem);
    }
    ScopedMount mounted(folder, QString());
    // From here on the image is deleted with this object, also when a later step fails.
    mounted._image = image;
    if (driver == FatDriver::Kernel) {
        int loop = -1;
        const QByteArray device = attach_loop_device(image, &loop, &mounted._error);
        if (device.isEmpty())
            return ScopedMount(folder, mounted._error);
        const bool ok = ::mount(device.constData(), QFile::encodeName(folder).constData(), "vfat",
                                0, nullptr) == 0;
        if (!ok)
            mounted._error = errno_text("mount -t vfat");
        // The mount holds the device now; without one, this close detaches it.
        ::close(loop);
        // An empty _folder keeps the destructor from unmounting; the image is still deleted.
        if (!ok)
            mounted._folder.clear();
        return mounted;
    }
    mounted._daemon = std::make_unique<QProcess>();
    mounted._daemon->setStandardOutputFile(QProcess::nullDevice());
    mounted._daemon->setStandardErrorFile(QProcess::nullDevice());
    // The driver dies with the test, even a killed one, so that no mount outlives it.
    mounted._daemon->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    // -f keeps fusefat in the foreground, so the process started here is the one that serves the
    // mount, and the destructor can wait for it.
    mounted._daemon->start(fusefat, {"-f", "-o", "rw+", image, folder});
    const QDeadlineTimer limit(20000);
    // start returns before the mount exists, so the folder is polled every 10 ms for up to 20
    // seconds.
    while (!is_fuse_mount(folder) && mounted._daemon->state() != QProcess::NotRunning &&
           !limit.hasExpired())
        QThread::msleep(10);
    // Checked afresh, because the loop can also end without a mount. On failure _daemon stays set,
    // so the destructor still ends the process.
    if (!is_fuse_mount(folder)) {
        mounted._error = QStringLiteral("fusefat did not mount %1").arg(folder);
        mounted._folder.clear();
    }
    return mounted;
}
