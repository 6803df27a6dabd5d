#pragma once

#include <QString>

// The user's Pictures folder as the system names it, with '/' separators: the shell's known
// folder on Windows (wherever it was moved), XDG_PICTURES_DIR from user-dirs.dirs elsewhere.
// Empty, relative or the home folder itself when the system names none; the caller checks.
QString system_pictures_folder();
