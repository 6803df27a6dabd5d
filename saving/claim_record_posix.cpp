#include "claim_record.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char RECORDS[] = ".quendrix-claims";

SystemError errno_error(int code)
{
    return {code, QString::fromLocal8Bit(std::strerror(code))};
}

QByteArray records_folder(const QString &folder)
{
    return QFile::encodeName(QDir(folder).filePath(QLatin1String(RECORDS)));
}

// A record names files of its own folder only: nothing with a path in it is ever removed.
bool plain_name(const QByteArray &name)
{
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/');
}

QByteArray read_record(int folder, const char *name)
{
    const int descriptor = ::openat(folder, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0)
        return QByteArray();
    QByteArray contents;
    char buffer[1024];
    ssize_t got = 0;
    while (contents.size() < 16384 && (got = ::read(descriptor, buffer, sizeof buffer)) > 0)
        contents.append(buffer, got);
    ::close(descriptor);
    return contents;
}

// The claim behind a record is dead: its placeholder, if still empty, and its temporary file go.
void clear_dead_claim(const QByteArray &folder, const QByteArray &contents)
{
    const QList<QByteArray> names = contents.split('\n');
    // A record cut short by the kill names no placeholder yet, and none was made then.
    if (names.size() < 3)
        return;
    const QByteArray placeholder = folder + '/' + names.at(0);
    struct stat status;
    // Anything but an empty file there is the finished capture (the kill came after the rename)
    // or another program's file: both stay.
    if (plain_name(names.at(0)) && ::lstat(placeholder.constData(), &status) == 0 &&
        S_ISREG(status.st_mode) && status.st_size == 0)
        ::unlink(placeholder.constData());
    if (plain_name(names.at(1)))
        ::unlink((folder + '/' + names.at(1)).constData());
}

} // namespace

ClaimRecord::ClaimRecord(const QString &temp_path, const QString &final_path)
    : _records(records_folder(QFileInfo(final_path).path()))
{
    // The temporary file is named only where it lies beside the placeholder.
    const bool beside = QFileInfo(temp_path).absolutePath() == QFileInfo(final_path).absolutePath();
    const QByteArray contents =
        QFile::encodeName(QFileInfo(final_path).fileName()) + '\n' +
        (beside ? QFile::encodeName(QFileInfo(temp_path).fileName()) : QByteArray()) + '\n';
    for (int attempt = 0; attempt < 10 && ok(); ++attempt) {
        if (_create(contents))
            return;
    }
    if (ok())
        _error = errno_error(ENOENT); // the folder of records, removed time and again
}

bool ClaimRecord::_create(const QByteArray &contents)
{
    if (::mkdir(_records.constData(), 0777) != 0 && errno != EEXIST) {
        _error = errno_error(errno);
        return false;
    }
    const int lock = ::open(_records.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock < 0) {
        if (errno != ENOENT)
            _error = errno_error(errno);
        return false;
    }
    // Locked first, then looked at: a clean-up that got in between has removed the folder.
    struct stat status;
    if (::flock(lock, LOCK_SH) != 0 || ::fstat(lock, &status) != 0 || status.st_nlink == 0) {
        ::close(lock);
        return false;
    }
    QByteArray path = _records + "/XXXXXX";
    const int descriptor = ::mkostemp(path.data(), O_CLOEXEC);
    if (descriptor < 0) {
        // The last claim to end removes the folder, even while this one is about to write in it.
        if (errno != ENOENT)
            _error = errno_error(errno);
        ::close(lock);
        return false;
    }
    const ssize_t put = ::write(descriptor, contents.constData(), size_t(contents.size()));
    if (put != contents.size())
        _error = errno_error(put < 0 ? errno : ENOSPC);
    // Closed at once: a file system in user space may keep an open file that is removed under
    // a hidden name of its own, and the folder would not go.
    ::close(descriptor);
    if (!ok()) {
        ::unlink(path.constData());
        ::close(lock);
        return false;
    }
    _path = path;
    _records_lock = lock;
    return true;
}

ClaimRecord::~ClaimRecord()
{
    if (_records_lock < 0)
        return;
    ::unlink(_path.constData());
    ::close(_records_lock);
    // Fails while other claims still have records there.
    ::rmdir(_records.constData());
}

void ClaimRecord::remove_dead(const QString &folder)
{
    const QByteArray records = records_folder(folder);
    const int lock = ::open(records.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock < 0)
        return;
    // While any claim runs, the dead ones' records wait for a later save.
    DIR *listing = ::flock(lock, LOCK_EX | LOCK_NB) == 0 ? ::fdopendir(lock) : nullptr;
    if (!listing) {
        ::close(lock);
        return;
    }
    const QByteArray target_folder = QFile::encodeName(folder);
    while (const dirent *entry = ::readdir(listing)) {
        if (!plain_name(entry->d_name))
            continue;
        clear_dead_claim(target_folder, read_record(lock, entry->d_name));
        ::unlinkat(lock, entry->d_name, 0);
    }
    ::rmdir(records.constData());
    ::closedir(listing);
}
