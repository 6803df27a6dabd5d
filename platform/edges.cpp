#include "edges.h"

EdgeSet hit_test_edges(int x, int y, int width, int height, int margin)
{
    EdgeSet edges;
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
    if (edges.left && edges.top)
        return HTTOPLEFT;
    if (edges.right && edges.top)
        return HTTOPRIGHT;
    if (edges.left && edges.bottom)
        return HTBOTTOMLEFT;
    if (edges.right && edges.bottom)
        return HTBOTTOMRIGHT;
    if (edges.left)
        return HTLEFT;
    if (edges.right)
        return HTRIGHT;
    if (edges.top)
        return HTTOP;
    if (edges.bottom)
        return HTBOTTOM;
    return HTCAPTION;
}

ScreenPoint decode_point_lparam(std::int64_t lparam)
{
    const auto bits = static_cast<std::uint64_t>(lparam);
    const auto low = static_cast<std::int16_t>(static_cast<std::uint16_t>(bits & 0xffffu));
    const auto high = static_cast<std::int16_t>(static_cast<std::uint16_t>((bits >> 16) & 0xffffu));
    return {low, high};
}
