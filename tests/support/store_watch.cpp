/*
 * Compares a file's stat data every 2 ms and appends the clock's time when it has changed and the
 * file exists. The timer needs a running event loop; a direct call of poll works without one.
 * Several changes between two polls count as one.
 */
#include "support/store_watch.h"

#include <QFile>

// _stamp() reads _file_name, which is declared before _last and so set first. A file that is
// already there isn't counted as a write.
StoreWatch::StoreWatch(const QString &file_name, const QElapsedTimer *clock)
    : _file_name(file_name), _clock(clock), _last(_stamp())
{
    // The writes that matter are hundreds of milliseconds apart.
    _timer.setInterval(2);
    _timer.callOnTimeout([this] { poll(); });
    _timer.start();
}

void StoreWatch::poll()
{
    const Stamp now = _stamp();
    if (now == _last)
        return;
    // Remembered even for a deletion, which isn't recorded itself; the file's return then counts
    // as a write.
    _last = now;
    if (now.exists)
        _writes.append(_clock->elapsed());
}

bool StoreWatch::Stamp::operator==(const Stamp &other) const
{
    return exists == other.exists && inode == other.inode &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
           changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec &&
           size == other.size;
}

StoreWatch::Stamp StoreWatch::_stamp() const
{
    Stamp stamp;
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(_file_name).constData(), &info) != 0)
        return stamp;
    stamp.exists = true;
    stamp.inode = info.st_ino;
    stamp.modified = info.st_mtim;
    stamp.changed = info.st_ctim;
    stamp.size = info.st_size;
    return stamp;
}
