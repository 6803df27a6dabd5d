#pragma once

#include <QString>

// Where captures go unless another folder was chosen: "Screenshots" in the system's Pictures
// folder, or in home/Pictures where the system names none.
QString default_output_folder();

// Makes sure folder exists, creating every missing parent; empty on success, else why not.
QString make_output_folder(const QString &folder);
