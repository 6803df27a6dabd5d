#pragma once

#include <QString>

// An operating system's refusal: its error code and its own words for it, in the user's
// language; the words are empty where the system has none for the code.
struct SystemError
{
    qint64 code = 0;
    QString text = {};
};

// Gives the finished file at temp_path the name final_path in one step, failing when
// final_path exists; an existing file is never replaced. On success temp_path is gone.
// already_exists tells a taken name (try the next one) from a real failure.
bool claim_file_name(const QString &temp_path, const QString &final_path, bool *already_exists,
                     SystemError *error);
