#pragma once

#include <QByteArray>
#include <QString>

#include "file_claim.h"

// A note in the folder's ".quendrix-claims" that a claim through a placeholder is under way:
// which final name the placeholder holds and which temporary file is to go there. Every claim
// holds a shared lock on that folder of notes while its note exists, and the lock dies with the
// process; so whoever gets the folder to itself knows that every note in it is a dead claim's
// (a kill between placeholder and rename), and clears up after it.
class ClaimRecord
{
public:
    // Records that temp_path is about to be renamed to final_path (both in one folder).
    ClaimRecord(const QString &temp_path, const QString &final_path);
    // The claim is over, whichever way: its record goes.
    ~ClaimRecord();
    ClaimRecord(const ClaimRecord &) = delete;
    ClaimRecord &operator=(const ClaimRecord &) = delete;

    bool ok() const { return _error.code == 0; }
    SystemError error() const { return _error; }

    // Where no claim in folder is running: for every record there, removes the placeholder if it
    // is still there (an empty file under the final name), the temporary file, and the record.
    static void remove_dead(const QString &folder);

private:
    // Locks the folder of records and writes the record into it; false if a clean-up removed
    // that folder before it was locked.
    bool _create(const QByteArray &contents);

    QByteArray _records; // the folder of records
    QByteArray _path;    // this record
    int _records_lock = -1;
    SystemError _error;
};
