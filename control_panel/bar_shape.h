#pragma once

#include <QRegion>
#include <QSize>

// The corner radius of the bar's background; the style sheet's border-radius says the same.
inline constexpr int BAR_CORNER_RADIUS = 8;

// The pixels of a size-sized rectangle with corners rounded by radius: those whose centre lies
// inside the rounded outline. Where the window system blends translucent windows, the bar's own
// anti-aliased edge does the rest; where it does not, the half-covered pixels it would show
// against black stay outside, and this mask alone rounds the bar.
QRegion rounded_region(QSize size, int radius);
