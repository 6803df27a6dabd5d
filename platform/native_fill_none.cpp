#include "native_fill.h"

// Windows paints the frame through Qt alone.

bool can_fill_natively()
{
    return false;
}

void fill_natively(const QWindow *, const QRegion &, const QColor &) {}
