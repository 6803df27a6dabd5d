/*
 * Puts a picture on the X root window and computes what a capture of it should contain.
 * set_root_background uploads the image to a pixmap on the server in strips, makes that the root's
 * background, clears the root so that it shows, and ends with a round trip. expected_capture works
 * on images and rectangles alone and needs no X connection.
 */
#include "support/root_background.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

bool set_root_background(const QImage &image, bool announce)
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (screen->root_depth != 24 && screen->root_depth != 32)
        return false;
    const QImage source = image.convertToFormat(QImage::Format_RGB32);

    const xcb_pixmap_t pixmap = xcb_generate_id(connection);
    xcb_create_pixmap(connection, screen->root_depth, pixmap, screen->root,
                      uint16_t(source.width()), uint16_t(source.height()));
    const xcb_gcontext_t gc = xcb_generate_id(connection);
    xcb_create_gc(connection, gc, pixmap, 0, nullptr);
    // Strips small enough for any request length limit.
    const int stride = source.width() * 4;
    // An RGB32 row has no padding, so stride is exact. At width 1920 it is 7680 bytes, which gives
    // 34 rows a strip; a height of 1080 then takes 31 full strips and one of 26 rows. The minimum
    // of 1 keeps the loop advancing when a single row exceeds 256 KiB.
    const int rows_per_strip = std::max(1, (256 * 1024) / stride);
    for (int y = 0; y < source.height(); y += rows_per_strip) {
        const int rows = std::min(rows_per_strip, source.height() - y);
        xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, uint16_t(source.width()),
                      uint16_t(rows), 0, int16_t(y), 0, screen->root_depth, uint32_t(stride * rows),
                      source.constScanLine(y));
    }
    xcb_change_window_attributes(connection, screen->root, XCB_CW_BACK_PIXMAP, &pixmap);
    // Changing the background doesn't repaint the window by itself; clearing it does, and a width
    // and height of 0 reach to the window's edge.
    xcb_clear_area(connection, 0, screen->root, 0, 0, 0, 0);
    xcb_free_gc(connection, gc);
    // The root keeps its own reference. An announced picture must stay for others to read;
    // the one announced before is let go.
    static xcb_pixmap_t announced = XCB_NONE;
    if (!announce) {
        xcb_free_pixmap(connection, pixmap);
    } else {
        for (const char *name : {"_XROOTPMAP_ID", "_XSETROOT_ID"}) {
            xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
                connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr);
            if (atom)
                xcb_change_property(connection, XCB_PROP_MODE_REPLACE, screen->root, atom->atom,
                                    XCB_ATOM_PIXMAP, 32, 1, &pixmap);
            std::free(atom);
        }
        // Freed after the properties have been pointed at the new pixmap. An unannounced call in
        // between leaves the announced one alone.
        if (announced != XCB_NONE)
            xcb_free_pixmap(connection, announced);
        announced = pixmap;
    }
    // A round trip: every request above has been handled before anyone grabs.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    return true;
}

QImage expected_capture(const QImage &desktop, const QRect &box, const QList<QRect> &screens)
{
    QImage expected(box.size(), QImage::Format_RGB32);
    for (int y = 0; y < box.height(); ++y) {
        for (int x = 0; x < box.width(); ++x) {
            // Global coordinates can be negative: for a box starting at -10,0 the pixel at x 10 is
            // the desktop's column 0. The rect test below also keeps desktop.pixel from being
            // asked outside the image.
            const QPoint global = box.topLeft() + QPoint(x, y);
            const bool on_screen =
                std::any_of(screens.begin(), screens.end(),
                            [&](const QRect &screen) { return screen.contains(global); });
            expected.setPixel(x, y,
                              on_screen && desktop.rect().contains(global) ? desktop.pixel(global)
                                                                           : qRgb(0, 0, 0));
        }
    }
    return expected;
}
