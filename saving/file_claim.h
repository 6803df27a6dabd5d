#pragma once

#include <QFileDevice>
#include <QString>

#include <optional>

// An operating system's refusal: its error code and its own words for it, in the user's
// language; the words are empty where the system has none for the code.
struct SystemError
{
    qint64 code = 0;
    QString text = {};
};

// Gives the finished file at temp_path the name final_path in one step, failing when
// final_path exists; an existing file is never replaced. On success temp_path is gone.
// already_exists tells a taken name (try the next one) from a real failure. Both paths are in
// one folder.
bool claim_file_name(const QString &temp_path, const QString &final_path, bool *already_exists,
                     SystemError *error);

// The same for file, open and written, where it has no name yet (an unnamed temporary file,
// which Linux makes where the file system allows): it gets final_path as its first name, so
// that nothing of it is ever seen under another. nullopt, with nothing done, where the file
// has a name or the system can't name it so: claim it by its name then.
std::optional<bool> claim_unnamed_file(const QFileDevice &file, const QString &final_path,
                                       bool *already_exists, SystemError *error);

// Gives a new, still open file the permissions the user's new files get, where a temporary
// file is made private. The process's umask is only read, never set: other threads may be
// creating files at the same moment.
void give_usual_permissions(QFileDevice &file);

// Clears up after claims in folder that a kill ended halfway: on a file system that can
// neither link nor rename without replacing, a claim holds its name with an empty placeholder
// for a moment, and a kill then would leave that under the final name. Costs one failed look-up
// where there is nothing to clear.
void remove_dead_claims(const QString &folder);
