/*
 * Keeps a single System V segment shared with the X server between grabs, so that images can use
 * it as their buffer. acquire lends the idle segment or makes a new one, wrap ties it to a QImage,
 * and the image's cleanup calls release, which refills the idle slot or drops the segment. The
 * mutex guards the slot, the lent list and the connection. close sets the connection to null,
 * after which segments are only detached from this process.
 */
#include "platform/x11_shared_segments.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>

namespace {

struct Lease
{
    std::shared_ptr<X11SharedSegments> pool;
    X11SharedSegments::Segment segment;
};

// Deleting the lease may destroy the pool with it, so that comes last, after release has unlocked
// the mutex.
void return_lease(void *info)
{
    auto *lease = static_cast<Lease *>(info);
    lease->pool->release(lease->segment);
    delete lease;
}

} // namespace

X11SharedSegments::X11SharedSegments(xcb_connection_t *connection) : _connection(connection) {}

std::optional<X11SharedSegments::Segment> X11SharedSegments::acquire(size_t size, bool *refused)
{
    *refused = false;
    std::lock_guard lock(_mutex);
    if (!_connection)
        return std::nullopt;
    if (_idle) {
        const Segment idle = *_idle;
        // The slot is emptied first, so the segment is never both idle and lent or dropped. For
        // 1000 bytes, an idle 2000 is lent, but 2002 is dropped.
        _idle.reset();
        // Reused only where it isn't far too big, so a rare huge grab isn't kept for long.
        if (idle.size >= size && idle.size / 2 <= size) {
            _lent.push_back(idle);
            return idle;
        }
        _drop(idle);
    }

    const int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (id < 0)
        return std::nullopt; // e.g. beyond the system's segment limits
    void *address = shmat(id, nullptr, 0);
    // Marked for removal at once, before anything can interrupt us: the segment then goes with
    // its last user, even one that is killed. Linux lets the server attach it still.
    shmctl(id, IPC_RMID, nullptr);
    if (address == reinterpret_cast<void *>(-1))
        return std::nullopt;
    const Segment segment{xcb_generate_id(_connection), address, size};
    if (xcb_generic_error_t *error = xcb_request_check(
            _connection, xcb_shm_attach_checked(_connection, segment.id, uint32_t(id), 0))) {
        std::free(error);
        shmdt(address);
        *refused = true;
        return std::nullopt;
    }
    _lent.push_back(segment);
    return segment;
}

QImage X11SharedSegments::wrap(const Segment &segment, int width, int height, qsizetype stride)
{
    auto *lease = new Lease{shared_from_this(), segment};
    QImage image(static_cast<uchar *>(segment.address), width, height, stride, QImage::Format_RGB32,
                 return_lease, lease);
    // A null image took no buffer and won't run the cleanup, so the lease is returned by hand;
    // otherwise the segment would stay lent.
    if (image.isNull())
        return_lease(lease);
    return image;
}

void X11SharedSegments::release(const Segment &segment)
{
    std::lock_guard lock(_mutex);
    std::erase_if(_lent, [&](const Segment &lent) { return lent.address == segment.address; });
    // The slot holds one segment: when two images are alive, the first to go fills it and the
    // second's segment is dropped.
    if (_connection && !_idle)
        _idle = segment;
    else
        _drop(segment);
}

void X11SharedSegments::close()
{
    std::lock_guard lock(_mutex);
    if (!_connection)
        return;
    if (_idle)
        _drop(*_idle);
    _idle.reset();
    // Images may still read these, so only the server's side is detached here; release later finds
    // no connection and only calls shmdt.
    for (const Segment &lent : _lent)
        xcb_shm_detach(_connection, lent.id);
    xcb_flush(_connection);
    _connection = nullptr;
}

void X11SharedSegments::_drop(const Segment &segment)
{
    if (_connection) {
        xcb_shm_detach(_connection, segment.id);
        xcb_flush(_connection);
    }
    shmdt(segment.address);
}
