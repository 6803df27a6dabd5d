#pragma once

#include <QImage>
#include <QSize>

// A deterministic picture that compresses like a busy desktop: a photo-like wallpaper with
// film grain, windows full of anti-aliased text, tool bars, icons and a chart.
QImage busy_picture(QSize size);
