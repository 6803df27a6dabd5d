#pragma once

#include <QString>

// Makes sure folder exists, creating every missing parent; empty on success, else why not.
QString make_output_folder(const QString &folder);
