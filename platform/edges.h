#pragma once

#include <cstdint>

// Window edges under a point, and the Win32 hit-test codes for them. Standard C++ only, so the
// Windows hit-test path and the tests on other platforms share exactly this code.

struct EdgeSet
{
    bool left = false;
    bool right = false;
    bool top = false;
    bool bottom = false;

    bool empty() const { return !left && !right && !top && !bottom; }
    bool operator==(const EdgeSet &) const = default;
};

inline constexpr int HIT_CAPTION = 2;
inline constexpr int HIT_LEFT = 10;
inline constexpr int HIT_RIGHT = 11;
inline constexpr int HIT_TOP = 12;
inline constexpr int HIT_TOPLEFT = 13;
inline constexpr int HIT_TOPRIGHT = 14;
inline constexpr int HIT_BOTTOM = 15;
inline constexpr int HIT_BOTTOMLEFT = 16;
inline constexpr int HIT_BOTTOMRIGHT = 17;

// Edges whose band (margin pixels from the outer edge) contains (x, y) in window coordinates.
// "left" wins over "right" and "top" over "bottom".
EdgeSet hit_test_edges(int x, int y, int width, int height, int margin);

// The WM_NCHITTEST answer: the edge's code, or HIT_CAPTION for the interior.
int hit_code(EdgeSet edges);

struct ScreenPoint
{
    int x = 0;
    int y = 0;
    bool operator==(const ScreenPoint &) const = default;
};

// GET_X_LPARAM / GET_Y_LPARAM: the low and the next 16 bits as signed numbers; higher bits of
// a 64-bit lParam are ignored.
ScreenPoint decode_point_lparam(std::int64_t lparam);
