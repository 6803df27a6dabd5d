#pragma once

#include <QImage>
#include <QSize>

// Pictures for the tests, the same on every run.

// High entropy: every pixel differs from its neighbours and none is the frame's red, so an
// offset, a scaled or bordered copy never matches it by chance; it hardly compresses.
QImage pattern_image(QSize size);

// Smooth areas, hard edges and noise side by side, so that every PNG row filter wins somewhere
// and the deflate streams hold matches as well as literals.
QImage mixed_picture(QSize size, quint32 seed);
