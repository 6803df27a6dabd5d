/*
 * Lends out memory that both this process and the X server have mapped, so that the server can
 * write pixels straight into it. acquire takes a kept segment or creates one; the caller then
 * passes it to wrap, whose pixels return it through a Lease, or gives it back itself with release
 * or discard. One mutex guards the connection and the idle and lent lists. After close the
 * connection is null: nothing more is lent, and returned segments are only unmapped here.
 */
#include "x11_shared_segments.h"

#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <unistd.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Held by the pixels over a segment: the segment goes back to its pool with them.
class Lease
{
public:
    Lease(std::shared_ptr<X11SharedSegments> pool, const X11SharedSegments::Segment &segment)
        : _pool(std::move(pool)), _segment(segment)
    {
    }
    // A copy would give the same segment back twice, and two later grabs could then write into the
    // same memory.
    Lease(const Lease &) = delete;
    Lease &operator=(const Lease &) = delete;
    // release locks the pool's mutex, so a lease must not end on a thread that already holds it.
    ~Lease() { _pool->release(_segment); }

private:
    std::shared_ptr<X11SharedSegments> _pool;
    X11SharedSegments::Segment _segment;
};

// Descriptors don't travel over TCP, and trying would break the connection.
bool local_socket(xcb_connection_t *connection)
{
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    return getsockname(xcb_get_file_descriptor(connection), reinterpret_cast<sockaddr *>(&address),
                       &length) == 0 &&
           address.ss_family == AF_UNIX;
}

} // namespace

SharedMemorySupport shared_memory_support(xcb_connection_t *connection)
{
    if (!connection)
        return {};
    // This reply belongs to xcb's own cache and must not be freed, unlike the version reply below.
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(connection, &xcb_shm_id);
    if (!extension || !extension->present)
        return {};
    xcb_shm_query_version_reply_t *version =
        xcb_shm_query_version_reply(connection, xcb_shm_query_version(connection), nullptr);
    SharedMemorySupport support;
    support.offered = version != nullptr;
    // The major version decides first: 1.1 fails, while 1.2 and 2.0 pass. A missing version reply
    // leaves both flags false.
    support.file_segments = version &&
                            (version->major_version > 1 ||
                             (version->major_version == 1 && version->minor_version >= 2)) &&
                            local_socket(connection);
    std::free(version);
    return support;
}

X11SharedSegments::X11SharedSegments(xcb_connection_t *connection, SharedMemorySupport support)
    : _connection(connection), _file_segments(connection && support.file_segments)
{
}

std::optional<X11SharedSegments::Segment> X11SharedSegments::acquire(size_t size, bool *refused)
{
    *refused = false;
    std::lock_guard lock(_mutex);
    if (!_connection)
        return std::nullopt;
    // A kept segment is reused only where it isn't far too big, so a rare huge grab isn't
    // kept for long; one that doesn't fit goes.
    std::optional<Segment> fitting;
    // For a request of 1000 bytes, a kept segment of 2000 fits (2000 / 2 <= 1000), while 900 is
    // too small and 2002 too big, so both are dropped. Once one fits, the rest stay idle
    // untouched. Returning true takes the segment off the list, whether it is lent or dropped.
    std::erase_if(_idle, [&](const Segment &idle) {
        if (fitting)
            return false;
        if (idle.size >= size && idle.size / 2 <= size)
            fitting = idle;
        else
            _drop(idle);
        return true;
    });
    if (fitting) {
        _lent.push_back(*fitting);
        return fitting;
    }

    // Failing to make a file segment isn't final: the System V way is tried next, and only that
    // one can set *refused.
    if (_file_segments) {
        if (std::optional<Segment> segment = _create_file_segment(size)) {
            _lent.push_back(*segment);
            return segment;
        }
    }
    std::optional<Segment> segment = _create_system_v_segment(size, refused);
    if (segment)
        _lent.push_back(*segment);
    return segment;
}

std::optional<X11SharedSegments::Segment> X11SharedSegments::_create_file_segment(size_t size)
{
    const int fd = memfd_create("quendrix-grab", MFD_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    void *address = MAP_FAILED;
    // A new memory file is empty; without this size, touching the mapping would raise SIGBUS. If
    // it fails, address keeps MAP_FAILED and the check below covers both cases.
    if (ftruncate(fd, off_t(size)) == 0)
        address = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (address == MAP_FAILED) {
        ::close(fd);
        return std::nullopt;
    }
    // The client picks the id itself, and the mapping keeps the memory alive after the descriptor
    // is closed.
    const Segment segment{xcb_generate_id(_connection), address, size, true};
    // xcb closes the descriptor once it is sent.
    if (xcb_generic_error_t *error = xcb_request_check(
            _connection, xcb_shm_attach_fd_checked(_connection, segment.id, fd, 0))) {
        std::free(error);
        munmap(address, size);
        // One refusal settles it for the pool's life: this and later acquires go to System V
        // without asking again.
        _file_segments = false;
        return std::nullopt;
    }
    return segment;
}

std::optional<X11SharedSegments::Segment> X11SharedSegments::_create_system_v_segment(size_t size,
                                                                                      bool *refused)
{
    const int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (id < 0)
        return std::nullopt; // e.g. beyond the system's segment limits
    void *address = shmat(id, nullptr, 0);
    // Marked for removal at once: the segment then goes with its last user, even one that is
    // killed. Linux lets the server attach it still.
    shmctl(id, IPC_RMID, nullptr);
    // shmat reports failure as -1, not null. The removal mark is already set by then, so the
    // unattached segment is freed at once.
    if (address == reinterpret_cast<void *>(-1))
        return std::nullopt;
    const Segment segment{xcb_generate_id(_connection), address, size, false};
    // The checked request waits for the server's answer, so a segment is returned only once the
    // server has attached it.
    if (xcb_generic_error_t *error = xcb_request_check(
            _connection, xcb_shm_attach_checked(_connection, segment.id, uint32_t(id), 0))) {
        std::free(error);
        shmdt(address);
        *refused = true;
        return std::nullopt;
    }
    return segment;
}

PixelBuffer X11SharedSegments::wrap(const Segment &segment, QSize size, qsizetype stride)
{
    // shared_from_this needs the pool itself to be held by a shared_ptr. The lease keeps the pool
    // alive until the pixels are gone.
    auto lease = std::make_shared<Lease>(shared_from_this(), segment);
    return PixelBuffer(static_cast<uchar *>(segment.address), size, stride, std::move(lease));
}

void X11SharedSegments::release(const Segment &segment)
{
    std::lock_guard lock(_mutex);
    // The address identifies a segment, since no two live mappings share one.
    std::erase_if(_lent, [&](const Segment &lent) { return lent.address == segment.address; });
    // With two segments already idle, or after close, the returned one is dropped instead of kept.
    if (_connection && _idle.size() < KEPT_SEGMENTS)
        _idle.push_back(segment);
    else
        _drop(segment);
}

void X11SharedSegments::discard(const Segment &segment)
{
    std::lock_guard lock(_mutex);
    std::erase_if(_lent, [&](const Segment &lent) { return lent.address == segment.address; });
    _drop(segment);
}

void X11SharedSegments::close()
{
    std::lock_guard lock(_mutex);
    if (!_connection)
        return;
    // _drop needs the connection to tell the server, so it is set to null only at the end.
    for (const Segment &idle : _idle)
        _drop(idle);
    _idle.clear();
    // Lent segments are detached from the server but not unmapped, because pixels still read them;
    // their own release does that later.
    for (const Segment &lent : _lent)
        xcb_shm_detach(_connection, lent.id);
    xcb_flush(_connection);
    _connection = nullptr;
}

// Callers hold _mutex, which isn't recursive, so this must not lock it again.
void X11SharedSegments::_drop(const Segment &segment)
{
    if (_connection) {
        xcb_shm_detach(_connection, segment.id);
        // A detach is only queued until flushed; without this the server could hold the memory
        // until some later request.
        xcb_flush(_connection);
    }
    if (segment.mapped)
        munmap(segment.address, segment.size);
    else
        shmdt(segment.address);
}
