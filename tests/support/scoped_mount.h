#pragma once

#include <QProcess>
#include <QString>

#include <memory>
#include <utility>

// A mount made by a test, undone when the object goes. Tests call enter_private_namespace()
// first thing in main, so that even a crashed or killed test leaves no mount behind: the
// mounts die with the test's own mount namespace.
class ScopedMount
{
public:
    // Detaches the process into a mount namespace of its own with private propagation. Must
    // run before any thread starts (before the application object). False where not allowed.
    static bool enter_private_namespace();
    // Why mounting is impossible here, or empty.
    static QString unavailable_reason();

    // A tmpfs of size_bytes over folder, read-only if asked.
    static ScopedMount tmpfs(const QString &folder, qint64 size_bytes, bool read_only = false);
    // folder itself, remounted read-only in place.
    static ScopedMount read_only_bind(const QString &folder);

    // Who reads a FAT file system: the kernel's vfat from a loop device, or fusefat (FAT in
    // user space, which has neither hard links nor rename without replacing).
    enum class FatDriver { Kernel, Fuse };
    // A FAT file system of size_bytes over folder, made by mkfs.vfat in an image file beside
    // it; the image goes with the mount.
    static ScopedMount fat(const QString &folder, qint64 size_bytes, FatDriver driver);

    ScopedMount(ScopedMount &&other) noexcept;
    ScopedMount &operator=(ScopedMount &&) = delete;
    ScopedMount(const ScopedMount &) = delete;
    ~ScopedMount();

    bool ok() const { return _error.isEmpty(); }
    QString error() const { return _error; }

private:
    // A mount of folder, or none (and why) when error is set.
    ScopedMount(const QString &folder, const QString &error)
        : _folder(error.isEmpty() ? folder : QString()), _error(error)
    {
    }

    QString _folder;
    QString _error;
    QString _image;                    // the file a FAT mount reads, removed last
    std::unique_ptr<QProcess> _daemon; // the user-space driver of a FUSE mount
};
