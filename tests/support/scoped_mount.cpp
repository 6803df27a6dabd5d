#include "scoped_mount.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>

namespace {

QString namespace_problem = QStringLiteral("the test has not tried to mount anything");

QString errno_text(const char *what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what),
                                        QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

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
    if (!_folder.isEmpty())
        ::umount2(QFile::encodeName(_folder).constData(), MNT_DETACH);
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
    ScopedMount bound(folder, QString());
    // A bind mount takes the read-only flag only on a remount.
    if (::mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
        bound._error = errno_text("mount -o remount,bind,ro");
    return bound;
}
