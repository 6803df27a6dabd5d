/*
 * Turns a point into the window edges near it and those into one hit-test code, by arithmetic
 * alone.
 */
#include "edges.h"

EdgeSet hit_test_edges(int x, int y, int width, int height, int margin)
{
    EdgeSet edges;
    // With width 800 and margin 8, x up to 7 is left and x from 792 is right.
    if (x < margin)
        edges.left = true;
    else if (x >= width - margin)
        edges.right = true;
    if (y < margin)
        edges.top = true;
    else if (y >= height - margin)
        edges.bottom = true;
    return edges;
}

int hit_code(EdgeSet edges)
{
    // Corners come first, as a single-edge test would also match them.
    if (edges.left && edges.top)
        return HIT_TOPLEFT;
    if (edges.right && edges.top)
        return HIT_TOPRIGHT;
    if (edges.left && edges.bottom)
        return HIT_BOTTOMLEFT;
    if (edges.right && edges.bottom)
        return HIT_BOTTOMRIGHT;
    if (edges.left)
        return HIT_LEFT;
    if (edges.right)
        return HIT_RIGHT;
    if (edges.top)
        return HIT_TOP;
    if (edges.bottom)
        return HIT_BOTTOM;
    return HIT_CAPTION;
}

ScreenPoint decode_point_lparam(std::int64_t lparam)
{
    const auto bits = static_cast<std::uint64_t>(lparam);
    // The signed step keeps points left of or above the origin: 0x0064fff6 gives x -10, y 100.
    const auto low = static_cast<std::int16_t>(static_cast<std::uint16_t>(bits & 0xffffu));
    const auto high = static_cast<std::int16_t>(static_cast<std::uint16_t>((bits >> 16) & 0xffffu));
    return {low, high};
}
