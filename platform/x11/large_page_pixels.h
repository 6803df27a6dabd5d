#pragma once

#include "pixel_buffer.h"

// Pixels in memory taken straight from the system, asked for in pages of 2 MiB
// (transparent huge pages, where the system hands them out): a fresh process then faults in a
// large picture a few dozen times instead of thousands, at about 3 µs each on a virtual
// machine. They are zeros. Null where there is no memory.
PixelBuffer large_page_pixels(QSize size);
