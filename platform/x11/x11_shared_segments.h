#pragma once

#include "pixel_buffer.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

struct xcb_connection_t;

// What the X server offers of shared memory, asked once for a grabber and its segments: the
// extension at all, and segments handed over as file descriptors (version 1.2 or later, over a
// local socket).
struct SharedMemorySupport
{
    bool offered = false;
    bool file_segments = false;
};
SharedMemorySupport shared_memory_support(xcb_connection_t *connection);

// Shared-memory segments attached both here and in the X server, for grabs that land straight
// in a pixel buffer. The segments the last two buffers lived in are kept for the next grabs:
// their pages are then already mapped on both sides, which spares a grab most of its cost. On a
// local server that takes file descriptors, a segment is an anonymous memory file handed over as
// one: it has no name in the system, so nothing is left behind even after a kill. Elsewhere it is a
// System V segment, marked for removal right after it is attached. Pixels may outlive the pool's
// owner.
class X11SharedSegments : public std::enable_shared_from_this<X11SharedSegments>
{
public:
    struct Segment
    {
        unsigned id = 0; // the server's name for it
        void *address = nullptr;
        size_t size = 0;
        bool mapped = false; // a memory file mapped here, not a System V segment
    };

    X11SharedSegments(xcb_connection_t *connection, SharedMemorySupport support);
    X11SharedSegments(const X11SharedSegments &) = delete;
    X11SharedSegments &operator=(const X11SharedSegments &) = delete;

    // A segment of at least size bytes, or none: the system has no room, or the server refuses
    // it (a remote display; *refused is set then, and it will never accept one).
    std::optional<Segment> acquire(size_t size, bool *refused);

    // Pixels over segment's first bytes; the segment comes back to the pool with the last copy.
    PixelBuffer wrap(const Segment &segment, QSize size, qsizetype stride);

    // Gives back a segment that no pixels wrap; it is kept for the next acquire.
    void release(const Segment &segment);

    // Gives back a segment that no pixels wrap, to be dropped at once: memory a process that
    // grabs only once needn't keep.
    void discard(const Segment &segment);

    // The server lets go of every segment; those under pixels stay valid until the pixels go.
    void close();

private:
    void _drop(const Segment &segment);
    std::optional<Segment> _create_file_segment(size_t size);
    std::optional<Segment> _create_system_v_segment(size_t size, bool *refused);

    std::mutex _mutex;
    xcb_connection_t *_connection; // null once closed
    bool _file_segments = false;
    // Two, for a capture that compares each grab with the one before.
    static constexpr size_t KEPT_SEGMENTS = 2;
    std::vector<Segment> _idle;
    std::vector<Segment> _lent;
};
