#pragma once

#include <QString>

// Gives the finished file at temp_path the name final_path in one step, failing when
// final_path exists; an existing file is never replaced. On success temp_path is gone.
// already_exists tells a taken name (try the next one) from a real failure.
bool claim_file_name(const QString &temp_path, const QString &final_path, bool *already_exists,
                     QString *error);
