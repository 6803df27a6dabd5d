#include "bar_shape.h"

#include <algorithm>
#include <cmath>

QRegion rounded_region(QSize size, int radius)
{
    const int width = size.width();
    const int height = size.height();
    if (width <= 0 || height <= 0)
        return QRegion();
    const int r = std::clamp(radius, 0, std::min(width, height) / 2);
    // The sheet strokes its 1-pixel border half a pixel inside the edge, so the outline's outer
    // arc has a radius half a pixel larger than the sheet's.
    const double outer = r + 0.5;

    QRegion region(0, r, width, height - 2 * r);
    for (int row = 0; row < r; ++row) {
        // A pixel belongs to the shape when its centre lies inside the corner's arc.
        const double dy = outer - (row + 0.5);
        const double edge = outer - std::sqrt(std::max(0.0, outer * outer - dy * dy));
        const int inset = std::max(0, int(std::ceil(edge - 0.5)));
        region += QRect(inset, row, width - 2 * inset, 1);
        region += QRect(inset, height - 1 - row, width - 2 * inset, 1);
    }
    return region;
}
