#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// Reads a stored number the forgiving way: an integer as it is (saturated to int), decimal text
// with an optional sign and surrounding white space, a finite floating-point value truncated
// toward zero. Anything else gives no value, and the caller uses its default.
std::optional<int> setting_int_value(const QVariant &value);

// Where captures go unless another folder was chosen: "Screenshots" in the system's Pictures
// folder, or in home/Pictures where the system names none.
QString default_output_folder();

// The stored "outputFolder" as a folder path with '/' separators: the default folder
// (~/Pictures/Screenshots) when nothing, or only blanks, is stored, since an empty path would
// make captures land in whatever the working folder is.
QString output_folder_value(const QVariant &value);
