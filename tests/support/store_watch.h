#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QTimer>

#include <sys/stat.h>

// Counts the writes of one file by polling its inode, time stamps and size: QSettings replaces
// the file on every sync, so each write shows as a change even when the text stays the same.
class StoreWatch
{
public:
    StoreWatch(const QString &file_name, const QElapsedTimer *clock);

    // Records a write, at the clock's time, if the file changed since the last poll.
    void poll();
    // Times of the writes seen so far, in milliseconds of the clock.
    const QList<qint64> &writes() const { return _writes; }

private:
    struct Stamp
    {
        bool exists = false;
        ino_t inode = 0;
        timespec modified{};
        timespec changed{};
        off_t size = 0;
        bool operator==(const Stamp &other) const;
    };
    Stamp _stamp() const;

    QString _file_name;
    const QElapsedTimer *_clock;
    Stamp _last;
    QList<qint64> _writes;
    QTimer _timer;
};
