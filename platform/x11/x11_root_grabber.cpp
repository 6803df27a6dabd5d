#include "x11_root_grabber.h"

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "large_page_pixels.h"
#include "x11_connection.h"
#include "x11_shared_segments.h"
#include "x_server_x11.h"

namespace {

// A single grab of up to this much comes through the socket: quicker than setting up a segment.
constexpr size_t SOCKET_BYTES = 1024 * 1024;
// The segment a single large grab comes through, band by band: small enough that the server
// faults its pages in at once, large enough that the bands are few.
constexpr size_t BAND_BYTES = 512 * 1024;

xcb_screen_t *root_screen(xcb_connection_t *connection)
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
}

int bits_per_pixel(xcb_connection_t *connection, uint8_t depth)
{
    xcb_format_iterator_t it = xcb_setup_pixmap_formats_iterator(xcb_get_setup(connection));
    for (; it.rem; xcb_format_next(&it)) {
        if (it.data->depth == depth)
            return it.data->bits_per_pixel;
    }
    return 0;
}

bool supported_depth(xcb_connection_t *connection, uint8_t depth)
{
    return (depth == 24 || depth == 32) && bits_per_pixel(connection, depth) == 32;
}

} // namespace

// The grabbed part of the root, in pixels over the grab's own buffer, and its depth.
struct X11RootGrabber::Pixels
{
    PixelBuffer pixels;
    int depth = 0;
};

X11RootGrabber::X11RootGrabber(xcb_connection_t *connection, Route route, ScreenList screens)
    : X11RootGrabber(connection, route, std::move(screens),
                     route == Route::Socket ? SharedMemorySupport()
                                            : shared_memory_support(connection))
{
}

X11RootGrabber::X11RootGrabber(xcb_connection_t *connection, Route route, ScreenList screens,
                               SharedMemorySupport support)
    : _connection(connection), _route(route), _shared_memory(support.offered),
      _screens(std::move(screens)),
      _segments(std::make_shared<X11SharedSegments>(connection, support))
{
}

X11RootGrabber::~X11RootGrabber()
{
    _segments->close();
}

bool X11RootGrabber::_grab_shared(const QRect &part, Pixels *pixels)
{
    const qsizetype stride = qsizetype(part.width()) * 4;
    const size_t size = size_t(stride) * size_t(part.height());
    bool refused = false;
    const std::optional<X11SharedSegments::Segment> segment = _segments->acquire(size, &refused);
    if (!segment) {
        // A server that can't reach our memory (a remote display) never will.
        _shared_memory = !refused;
        return false;
    }
    xcb_shm_get_image_reply_t *reply = xcb_shm_get_image_reply(
        _connection,
        xcb_shm_get_image(_connection, root_screen(_connection)->root, int16_t(part.x()),
                          int16_t(part.y()), uint16_t(part.width()), uint16_t(part.height()), ~0u,
                          XCB_IMAGE_FORMAT_Z_PIXMAP, segment->id, 0),
        nullptr);
    if (!reply || reply->size < size) {
        std::free(reply);
        _segments->release(*segment);
        return false;
    }
    pixels->depth = reply->depth;
    std::free(reply);
    pixels->pixels = _segments->wrap(*segment, part.size(), stride);
    return true;
}

bool X11RootGrabber::_grab_banded(const QRect &part, Pixels *pixels)
{
    const qsizetype stride = qsizetype(part.width()) * 4;
    const int band_rows =
        int(std::clamp<qsizetype>(qsizetype(BAND_BYTES) / stride, 1, part.height()));
    bool refused = false;
    const std::optional<X11SharedSegments::Segment> segment =
        _segments->acquire(size_t(stride) * size_t(band_rows), &refused);
    if (!segment) {
        _shared_memory = !refused;
        return false;
    }
    const PixelBuffer image = large_page_pixels(part.size());
    bool ok = !image.is_null();
    // No other client's request is carried out until the last band is in.
    xcb_grab_server(_connection);
    for (int y = 0; ok && y < part.height(); y += band_rows) {
        const int rows = std::min(band_rows, part.height() - y);
        xcb_shm_get_image_reply_t *reply = xcb_shm_get_image_reply(
            _connection,
            xcb_shm_get_image(_connection, root_screen(_connection)->root, int16_t(part.x()),
                              int16_t(part.y() + y), uint16_t(part.width()), uint16_t(rows), ~0u,
                              XCB_IMAGE_FORMAT_Z_PIXMAP, segment->id, 0),
            nullptr);
        ok = reply && reply->size >= size_t(stride) * size_t(rows);
        if (ok) {
            pixels->depth = reply->depth;
            std::memcpy(image.row(y), segment->address, size_t(stride) * size_t(rows));
        }
        std::free(reply);
    }
    xcb_ungrab_server(_connection);
    xcb_flush(_connection);
    // The bands' segment has done its work; the encoder is better off with its memory.
    _segments->discard(*segment);
    if (ok)
        pixels->pixels = image;
    return ok;
}

bool X11RootGrabber::_grab_socket(const QRect &part, Pixels *pixels, GrabFailure *failure)
{
    xcb_generic_error_t *refusal = nullptr;
    xcb_get_image_reply_t *reply = xcb_get_image_reply(
        _connection,
        xcb_get_image(_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root_screen(_connection)->root,
                      int16_t(part.x()), int16_t(part.y()), uint16_t(part.width()),
                      uint16_t(part.height()), ~0u),
        &refusal);
    if (!reply) {
        const int code = refusal ? refusal->error_code : 0;
        std::free(refusal);
        *failure = {.cause = GrabFailure::Cause::ServerGaveNoImage, .number = code};
        return false;
    }
    if (qsizetype(xcb_get_image_data_length(reply)) < qsizetype(part.width()) * 4 * part.height()) {
        std::free(reply);
        *failure = {GrabFailure::Cause::ServerImageShort};
        return false;
    }
    pixels->depth = reply->depth;
    pixels->pixels =
        PixelBuffer(xcb_get_image_data(reply), part.size(), qsizetype(part.width()) * 4,
                    std::shared_ptr<void>(reply, std::free));
    return true;
}

PixelGrab X11RootGrabber::grab(const QRect &box)
{
    xcb_screen_t *screen = root_screen(_connection);
    if (!screen)
        return {PixelBuffer(), {GrabFailure::Cause::NoRootScreen}};

    const QList<QRect> screens = _screens();

    // GetImage fails outright on a box reaching beyond the root, so ask only for the part on it.
    const QRect root(0, 0, screen->width_in_pixels, screen->height_in_pixels);
    const QRect part = overlap(box, root);
    PixelBuffer picture;
    if (!part.isEmpty()) {
        Pixels grabbed;
        GrabFailure failure;
        const size_t bytes = size_t(part.width()) * 4 * size_t(part.height());
        Transfer transfer = Transfer::Socket;
        if (_shared_memory && _route == Route::Repeated && _grab_shared(part, &grabbed))
            transfer = Transfer::SharedMemory;
        else if (_shared_memory && _route == Route::Once && bytes > SOCKET_BYTES &&
                 _grab_banded(part, &grabbed))
            transfer = Transfer::Bands;
        else if (!_grab_socket(part, &grabbed, &failure))
            return {PixelBuffer(), failure};
        if (!supported_depth(_connection, uint8_t(grabbed.depth)))
            return {PixelBuffer(),
                    {.cause = GrabFailure::Cause::UnsupportedDepth, .number = grabbed.depth}};
        _last_transfer = transfer;
        if (part == box) {
            // The common case: the picture lives in the grab's own buffer, no copy.
            picture = grabbed.pixels;
        } else {
            picture = PixelBuffer::allocate(box.size());
            if (picture.is_null())
                return {PixelBuffer(), {GrabFailure::Cause::NoMemory}};
            const QPoint offset = part.topLeft() - box.topLeft();
            for (int row = 0; row < part.height(); ++row)
                std::memcpy(picture.row(offset.y() + row) + offset.x(), grabbed.pixels.row(row),
                            size_t(part.width()) * 4);
        }
    } else {
        picture = PixelBuffer::allocate(box.size());
        if (picture.is_null())
            return {PixelBuffer(), {GrabFailure::Cause::NoMemory}};
    }
    blacken_outside_screens(picture, box, screens);
    return {picture};
}

namespace {

// The grabber over a connection of its own, which it outlives by nothing: the command line's,
// which grabs once.
class WindowlessX11Grabber : public PixelGrabber
{
public:
    explicit WindowlessX11Grabber(std::unique_ptr<X11Connection> display)
        : _display(std::move(display)),
          _grabber(_display->connection(), X11RootGrabber::Route::Once,
                   [display = _display.get()] { return display->monitor_geometries(); })
    {
    }

    PixelGrab grab(const QRect &box) override { return _grabber.grab(box); }

private:
    std::unique_ptr<X11Connection> _display;
    X11RootGrabber _grabber;
};

} // namespace

std::unique_ptr<PixelGrabber> create_windowless_grabber(GrabFailure *failure)
{
    auto display = std::make_unique<X11Connection>();
    if (!display->connection()) {
        *failure = display->failure();
        return nullptr;
    }
    // XWayland's root holds no picture: the compositor's routes need Qt's way.
    if (x_server_of(display->connection()) == XServer::XWayland)
        return nullptr;
    return std::make_unique<WindowlessX11Grabber>(std::move(display));
}
