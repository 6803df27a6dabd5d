#pragma once

#include <QLatin1StringView>

// The keys of the per-user store, in the order a save writes them. The store outlives every
// version of the program: these texts and the value forms under them never change.
namespace setting_keys {

inline constexpr QLatin1StringView WIDTH("width");
inline constexpr QLatin1StringView HEIGHT("height");
inline constexpr QLatin1StringView X("x");
inline constexpr QLatin1StringView Y("y");
inline constexpr QLatin1StringView OUTPUT_FOLDER("outputFolder");
inline constexpr QLatin1StringView SIZE_MODE("sizeMode");

} // namespace setting_keys

// The texts stored under "sizeMode": picked from the presets, or any other size.
inline constexpr QLatin1StringView SIZE_MODE_PRESET("preset");
inline constexpr QLatin1StringView SIZE_MODE_CUSTOM("custom");
