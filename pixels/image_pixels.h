#pragma once

#include <QImage>

#include "pixel_buffer.h"

// Between Qt's images and pixel buffers, sharing the pixels rather than copying them
// where the image is RGB32 already.

// The image's pixels, shared with it and its copies: for reading, not writing. An image of
// another format is converted first. Null for a null image or where there is no memory for the
// conversion.
PixelBuffer pixels_of(const QImage &image);

// An RGB32 image over the buffer's pixels, which it keeps alive.
QImage image_of(const PixelBuffer &pixels);
