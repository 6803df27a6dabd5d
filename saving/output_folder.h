#pragma once

#include <QString>

// Where captures go unless another folder was chosen: "Pictures/Screenshots" in the home folder.
QString default_output_folder();

// Makes sure folder exists, creating every missing parent; empty on success, else why not.
QString make_output_folder(const QString &folder);
