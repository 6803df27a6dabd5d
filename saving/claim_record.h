#pragma once

#include <QByteArray>
#include <QString>

// A note in the folder's ".quendrix-claims" that a claim through a placeholder is under way:
// which final name the placeholder holds and which temporary file is to go there. The claim
// keeps it locked while it lives, and the lock dies with the process, so a later save tells a
// claim that a kill ended from one still running and clears up after the first kind only.
class ClaimRecord
{
public:
    // Records that temp_path is about to be renamed to final_path (both in one folder).
    ClaimRecord(const QString &temp_path, const QString &final_path);
    // The claim is over, whichever way: its record goes.
    ~ClaimRecord();
    ClaimRecord(const ClaimRecord &) = delete;
    ClaimRecord &operator=(const ClaimRecord &) = delete;

    bool ok() const { return _error.isEmpty(); }
    QString error() const { return _error; }

    // For every dead claim in folder: removes the placeholder if it is still there (an empty
    // file under the final name), the temporary file, and the record.
    static void remove_dead(const QString &folder);

private:
    // Creates and locks the record file; false if a sweep took it away before it was locked.
    bool _create(const QByteArray &contents);

    QByteArray _records; // the folder of records
    QByteArray _path;    // this record
    int _descriptor = -1;
    QString _error;
};
