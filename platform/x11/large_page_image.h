#pragma once

#include <QImage>

// An RGB32 image over memory taken straight from the system, asked for in pages of 2 MiB
// (transparent huge pages, where the system hands them out): a fresh process then faults in a
// large picture a few dozen times instead of thousands, at about 3 µs each on a virtual
// machine. Its pixels are zeros. Null where there is no memory.
QImage large_page_image(int width, int height);
