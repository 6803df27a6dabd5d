#pragma once

#include <QVariant>

#include <optional>

// Reads a stored number the forgiving way: an integer as it is (saturated to int), decimal text
// with an optional sign and surrounding white space, a finite floating-point value truncated
// toward zero. Anything else gives no value, and the caller uses its default.
std::optional<int> setting_int_value(const QVariant &value);
