/*
 * Fills a region of a window with one colour by sending X requests on Qt's own connection,
 * bypassing Qt's painting. Nothing waits for a reply, so a refused request isn't reported to the
 * caller.
 */
#include "native_fill.h"

#include <QWindow>

#include <xcb/xcb.h>

#include <vector>

#include "toolkit_connection.h"

namespace {

// The protocol's coordinates are 16 bits: the parts of a larger window that a screen can show
// lie within them, and the rest is clipped away first.
const QRect PROTOCOL_RANGE(0, 0, 32767, 32767);

} // namespace

bool can_fill_natively()
{
    return toolkit_connection() != nullptr;
}

void fill_natively(const QWindow *window, const QRegion &region, const QColor &colour)
{
    xcb_connection_t *connection = toolkit_connection();
    // After clipping, x and y are at most 32766 and sizes at most 32767, so the narrowing casts
    // below lose nothing.
    const QRegion clipped = region & PROTOCOL_RANGE;
    if (!connection || !window || clipped.isEmpty())
        return;
    const auto drawable = static_cast<xcb_drawable_t>(window->winId());
    std::vector<xcb_rectangle_t> rectangles;
    rectangles.reserve(static_cast<size_t>(clipped.rectCount()));
    for (const QRect &rect : clipped) {
        rectangles.push_back({static_cast<int16_t>(rect.x()), static_cast<int16_t>(rect.y()),
                              static_cast<uint16_t>(rect.width()),
                              static_cast<uint16_t>(rect.height())});
    }
    // The server stores this value as it is, without blending, so the colour is premultiplied
    // first: half-transparent white, 0x80ffffff, becomes 0x80808080.
    const uint32_t pixel = qPremultiply(colour.rgba());
    const xcb_gcontext_t context = xcb_generate_id(connection);
    xcb_create_gc(connection, context, drawable, XCB_GC_FOREGROUND, &pixel);
    xcb_poly_fill_rectangle(connection, drawable, context, static_cast<uint32_t>(rectangles.size()),
                            rectangles.data());
    xcb_free_gc(connection, context);
    // Requests wait in xcb's buffer until flushed.
    xcb_flush(connection);
}
