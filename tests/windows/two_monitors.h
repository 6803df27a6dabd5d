#pragma once

#include <QRect>

// The monitors of run_with_xorg_dummy.sh as wine shows them: the primary at 0,0 and a shorter
// one left of it, at negative coordinates.
inline constexpr QRect LEFT_MONITOR(-1280, 0, 1280, 1024);
inline constexpr QRect PRIMARY_MONITOR(0, 0, 1920, 1080);

// Where the tests' pattern window goes: over most of both monitors, but 10 pixels short of
// every edge. A window that covers a whole monitor is full-screen to wine, and the window
// manager then fits it to one monitor.
inline constexpr QRect PATTERN_AREA(-1270, 10, 3180, 1060);
