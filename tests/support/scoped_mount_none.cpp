/*
 * Makes no system call: the three factories pass one non-empty text to the private constructor,
 * which leaves _folder empty and ok() false, so the defaulted destructor has nothing to unmount.
 */
#include "scoped_mount.h"

// Platforms without mount namespaces (Windows): every mount is refused, saying why.
namespace {

const QString UNAVAILABLE = QStringLiteral("this platform mounts nothing for a test");

} // namespace

bool ScopedMount::enter_private_namespace()
{
    return false;
}

QString ScopedMount::unavailable_reason()
{
    return UNAVAILABLE;
}

// _image and _daemon are not carried over, as nothing here sets them.
ScopedMount::ScopedMount(ScopedMount &&other) noexcept
    : _folder(std::exchange(other._folder, QString())), _error(other._error)
{
}

ScopedMount::~ScopedMount() = default;

ScopedMount ScopedMount::tmpfs(const QString &folder, qint64, bool)
{
    return ScopedMount(folder, UNAVAILABLE);
}

ScopedMount ScopedMount::read_only_bind(const QString &folder)
{
    return ScopedMount(folder, UNAVAILABLE);
}

ScopedMount ScopedMount::fat(const QString &folder, qint64, FatDriver)
{
    return ScopedMount(folder, UNAVAILABLE);
}
