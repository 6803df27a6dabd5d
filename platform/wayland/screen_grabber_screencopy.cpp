/*
 * Grabs a box of the screen through the wlr screencopy protocol and passes what it can't copy to
 * another grabber. grab() picks the output that holds the whole box; _copy() then opens its own
 * connection, asks for a frame, learns the buffer's layout from the compositor, offers shared
 * memory of that size and copies the filled rows into a QImage. The listeners record what arrives
 * in Connection and Frame, and Connection::wait() runs them until a condition on that state holds.
 * A null image from _copy() sends the box to the fallback.
 */
#include "screen_grabber_backends.h"

#include <QDeadlineTimer>
#include <QGuiApplication>

#include <cstring>
#include <vector>

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <wayland-client.h>

#include "screencopy-v1-client.h"

namespace {

// A compositor that takes longer than this for one copy is taken to be stuck.
constexpr int SCREENCOPY_TIMEOUT_MS = 2000;

struct Output
{
    wl_output *output = nullptr;
    QPoint position;
    int32_t transform = WL_OUTPUT_TRANSFORM_NORMAL;
};

// One connection to the compositor with the globals a copy needs.
struct Connection
{
    wl_display *display = nullptr;
    wl_registry *registry = nullptr;
    wl_shm *shm = nullptr;
    zwlr_screencopy_manager_v1 *manager = nullptr;
    std::vector<Output> outputs;

    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
    // Dispatches events until done() holds; false on a timeout or a broken connection.
    template <typename Done> bool wait(Done done, QDeadlineTimer deadline);
    // Waits until the compositor has answered everything sent so far.
    bool sync(QDeadlineTimer deadline);
};

// Outputs are bound at version 1, which sends only geometry and mode, so the handlers for the
// later events stay idle.
const wl_output_listener OUTPUT_LISTENER = {
    .geometry =
        [](void *data, wl_output *output, int32_t x, int32_t y, int32_t, int32_t, int32_t,
           const char *, const char *, int32_t) {
            // The entry is looked up by its proxy, because the vector moves its elements as it
            // grows and a pointer to one would dangle.
            for (Output &known : static_cast<Connection *>(data)->outputs)
                if (known.output == output)
                    known.position = QPoint(x, y);
        },
    .mode = [](void *, wl_output *, uint32_t, int32_t, int32_t, int32_t) {},
    .done = [](void *, wl_output *) {},
    .scale = [](void *, wl_output *, int32_t) {},
    .name = [](void *, wl_output *, const char *) {},
    .description = [](void *, wl_output *, const char *) {},
};

const wl_registry_listener REGISTRY_LISTENER = {
    .global =
        [](void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t) {
            auto *connection = static_cast<Connection *>(data);
            if (std::strcmp(interface, wl_shm_interface.name) == 0) {
                connection->shm =
                    static_cast<wl_shm *>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
            } else if (std::strcmp(interface, zwlr_screencopy_manager_v1_interface.name) == 0) {
                // Version 1 announces a single shared-memory buffer, so one buffer event is enough
                // to start the copy; FRAME_LISTENER has no handlers for the events that later
                // versions add.
                connection->manager = static_cast<zwlr_screencopy_manager_v1 *>(
                    wl_registry_bind(registry, name, &zwlr_screencopy_manager_v1_interface, 1));
            } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
                auto *output = static_cast<wl_output *>(
                    wl_registry_bind(registry, name, &wl_output_interface, 1));
                connection->outputs.push_back({output, QPoint(), WL_OUTPUT_TRANSFORM_NORMAL});
                wl_output_add_listener(output, &OUTPUT_LISTENER, connection);
            }
        },
    .global_remove = [](void *, wl_registry *, uint32_t) {},
};

Connection::Connection() : display(wl_display_connect(nullptr))
{
    if (!display)
        return;
    registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &REGISTRY_LISTENER, this);
    // The globals, then the outputs' geometry.
    const QDeadlineTimer deadline(SCREENCOPY_TIMEOUT_MS);
    // The first round trip brings the globals, whose handler sends the bind requests; only the
    // second is sure to end after the replies to those. Both share the one deadline, and a null
    // manager tells the callers that the connection can't be used.
    if (!sync(deadline) || !sync(deadline))
        manager = nullptr;
}

Connection::~Connection()
{
    if (!display)
        return;
    for (const Output &output : outputs)
        wl_output_destroy(output.output);
    if (manager)
        zwlr_screencopy_manager_v1_destroy(manager);
    if (shm)
        wl_shm_destroy(shm);
    if (registry)
        wl_registry_destroy(registry);
    wl_display_disconnect(display);
}

template <typename Done> bool Connection::wait(Done done, QDeadlineTimer deadline)
{
    while (!done()) {
        // A nonzero result means events are already queued; they must be dispatched before the
        // socket may be read. Once it succeeds, each path must end in a read or a cancel.
        while (wl_display_prepare_read(display) != 0)
            wl_display_dispatch_pending(display);
        // Requests sit in a local buffer until flushed; without this the poll could wait for an
        // answer to something never sent.
        wl_display_flush(display);
        pollfd descriptor{wl_display_get_fd(display), POLLIN, 0};
        const int remaining = int(deadline.remainingTime());
        if (remaining <= 0 || poll(&descriptor, 1, remaining) <= 0) {
            wl_display_cancel_read(display);
            return false;
        }
        if (wl_display_read_events(display) != 0 || wl_display_dispatch_pending(display) < 0)
            return false;
    }
    return wl_display_get_error(display) == 0;
}

bool Connection::sync(QDeadlineTimer deadline)
{
    static const wl_callback_listener listener = {
        .done = [](void *data, wl_callback *, uint32_t) { *static_cast<bool *>(data) = true; },
    };
    bool done = false;
    wl_callback *callback = wl_display_sync(display);
    wl_callback_add_listener(callback, &listener, &done);
    const bool answered = wait([&] { return done; }, deadline);
    // The listener holds the address of a local variable, so the callback must not outlive this
    // call, even after a timeout.
    wl_callback_destroy(callback);
    return answered;
}

// What the compositor says about one copy.
struct Frame
{
    uint32_t format = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t stride = 0;
    uint32_t flags = 0;
    bool announced = false;
    bool ready = false;
    bool failed = false;
};

const zwlr_screencopy_frame_v1_listener FRAME_LISTENER = {
    .buffer =
        [](void *data, zwlr_screencopy_frame_v1 *, uint32_t format, uint32_t width, uint32_t height,
           uint32_t stride) {
            // Replaces the whole record but keeps flags, which have an event of their own.
            auto *frame = static_cast<Frame *>(data);
            *frame = {format, width, height, stride, frame->flags, true, false, false};
        },
    .flags = [](void *data, zwlr_screencopy_frame_v1 *,
                uint32_t flags) { static_cast<Frame *>(data)->flags = flags; },
    .ready = [](void *data, zwlr_screencopy_frame_v1 *, uint32_t, uint32_t,
                uint32_t) { static_cast<Frame *>(data)->ready = true; },
    .failed = [](void *data,
                 zwlr_screencopy_frame_v1 *) { static_cast<Frame *>(data)->failed = true; },
};

// Copies with the compositor's own protocol: a few milliseconds where the portal writes and
// reads back a PNG of the whole desktop. What it can't copy goes to the fallback.
class ScreencopyGrabber : public ScreenGrabber
{
public:
    explicit ScreencopyGrabber(std::unique_ptr<ScreenGrabber> fallback)
        : _fallback(std::move(fallback))
    {
    }
    GrabResult grab(const QRect &box) override;

private:
    // The copy, or a null image where this route can't give one.
    GrabResult _copy(const QRect &box, const QRect &screen);
    std::unique_ptr<ScreenGrabber> _fallback;
};

GrabResult ScreencopyGrabber::grab(const QRect &box)
{
    // One output per copy: a box across outputs, or beyond them, is the fallback's.
    for (const QRect &screen : screen_geometries()) {
        if (overlap(box, screen) != box)
            continue;
        GrabResult result = _copy(box, screen);
        if (!result.image.isNull())
            return result;
        // The output that holds the box has been found and its copy failed, so no other is tried.
        break;
    }
    if (_fallback)
        return _fallback->grab(box);
    return {QImage(), {GrabFailure::Cause::CompositorCopyFailed}};
}

GrabResult ScreencopyGrabber::_copy(const QRect &box, const QRect &screen)
{
    Connection connection;
    if (!connection.manager || !connection.shm)
        return {};
    const Output *output = nullptr;
    for (const Output &candidate : connection.outputs)
        if (candidate.position == screen.topLeft())
            output = &candidate;
    // A rotated or flipped output's buffer is not turned upright: the portal's picture is.
    if (!output || output->transform != WL_OUTPUT_TRANSFORM_NORMAL)
        return {};

    // Shared by both waits below, so the copy has 2000 ms in all, on top of the connection's own
    // limit.
    const QDeadlineTimer deadline(SCREENCOPY_TIMEOUT_MS);
    Frame frame;
    // The region counts from the output's corner in logical units: on a screen at (1920, 0), a box
    // at (2000, 100) is asked for at (80, 100). The 0 leaves the pointer out of the picture.
    zwlr_screencopy_frame_v1 *copy = zwlr_screencopy_manager_v1_capture_output_region(
        connection.manager, 0, output->output, box.x() - screen.x(), box.y() - screen.y(),
        box.width(), box.height());
    zwlr_screencopy_frame_v1_add_listener(copy, &FRAME_LISTENER, &frame);
    GrabResult result;
    const auto finish = [&] {
        zwlr_screencopy_frame_v1_destroy(copy);
        return result;
    };
    if (!connection.wait([&] { return frame.announced || frame.failed; }, deadline) || frame.failed)
        return finish();
    // Both formats have four bytes per pixel in the layout of Format_RGB32, so rows are copied
    // without conversion.
    const bool supported =
        frame.format == WL_SHM_FORMAT_XRGB8888 || frame.format == WL_SHM_FORMAT_ARGB8888;
    const size_t size = size_t(frame.stride) * frame.height;
    // A row of width * 4 bytes is read at each stride; with a smaller stride the last row would
    // run past the mapping.
    if (!supported || frame.stride < frame.width * 4 || size == 0)
        return finish();

    const int fd = memfd_create("quendrix-screencopy", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, off_t(size)) != 0) {
        if (fd >= 0)
            close(fd);
        return finish();
    }
    void *pixels = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    wl_shm_pool *pool =
        pixels == MAP_FAILED ? nullptr : wl_shm_create_pool(connection.shm, fd, int32_t(size));
    // The request holds its own duplicate of the descriptor, and the mapping doesn't need it open
    // either.
    close(fd);
    if (!pool) {
        if (pixels != MAP_FAILED)
            munmap(pixels, size);
        return finish();
    }
    wl_buffer *buffer = wl_shm_pool_create_buffer(
        pool, 0, int32_t(frame.width), int32_t(frame.height), int32_t(frame.stride), frame.format);
    // The buffer keeps the pool's memory alive, so the pool object can go at once.
    wl_shm_pool_destroy(pool);
    zwlr_screencopy_frame_v1_copy(copy, buffer);
    if (connection.wait([&] { return frame.ready || frame.failed; }, deadline) && frame.ready) {
        // The buffer is the device pixels under the box: logical size times the output's scale.
        const qreal scale = qreal(frame.width) / box.width();
        QImage image(int(frame.width), int(frame.height), QImage::Format_RGB32);
        // The scale comes from the width alone, so this checks the height as well: a 100 × 50 box
        // with a frame 200 pixels wide has scale 2 and should be 100 pixels high. A mismatch
        // leaves the result null, for the fallback.
        if (!image.isNull() && device_size(box, scale) == image.size()) {
            const bool inverted = frame.flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT;
            for (int row = 0; row < image.height(); ++row) {
                // With 100 rows stored bottom first, row 0 comes from row 99.
                const int source = inverted ? image.height() - 1 - row : row;
                std::memcpy(image.scanLine(row),
                            static_cast<const uchar *>(pixels) + size_t(source) * frame.stride,
                            size_t(frame.width) * 4);
            }
            result = {image, {}, scale};
        }
    }
    wl_buffer_destroy(buffer);
    munmap(pixels, size);
    return finish();
}

} // namespace

std::unique_ptr<ScreenGrabber> create_screencopy_grabber(std::unique_ptr<ScreenGrabber> fallback)
{
    // The probe connection closes as soon as this condition is evaluated; _copy() opens its own.
    if (!Connection().manager)
        return fallback;
    return std::make_unique<ScreencopyGrabber>(std::move(fallback));
}
