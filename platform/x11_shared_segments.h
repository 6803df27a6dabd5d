#pragma once

#include <QImage>

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

struct xcb_connection_t;

// Shared-memory segments attached both here and in the X server, for grabs that land straight
// in an image's buffer. The segment an image lived in is kept for the next grab: its pages are
// then already mapped on both sides, which spares the grab most of its cost. Segments are
// marked for removal as soon as they exist, so the system frees them with their last user,
// even after a kill. Images may outlive the owner of the pool.
class X11SharedSegments : public std::enable_shared_from_this<X11SharedSegments>
{
public:
    struct Segment
    {
        unsigned id = 0; // the server's name for it
        void *address = nullptr;
        size_t size = 0;
    };

    explicit X11SharedSegments(xcb_connection_t *connection);
    X11SharedSegments(const X11SharedSegments &) = delete;
    X11SharedSegments &operator=(const X11SharedSegments &) = delete;

    // A segment of at least size bytes, or none: the system has no room, or the server refuses
    // it (a remote display; *refused is set then, and it will never accept one).
    std::optional<Segment> acquire(size_t size, bool *refused);

    // An image over segment's first bytes; the segment comes back to the pool with the image.
    QImage wrap(const Segment &segment, int width, int height, qsizetype stride);

    // Gives back a segment that no image wraps.
    void release(const Segment &segment);

    // The server lets go of every segment; those in images stay valid until the images go.
    void close();

private:
    void _drop(const Segment &segment);

    std::mutex _mutex;
    xcb_connection_t *_connection; // null once closed
    std::optional<Segment> _idle;
    std::vector<Segment> _lent;
};
