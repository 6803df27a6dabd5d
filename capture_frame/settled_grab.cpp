/*
 * Repeats a grab on a single-shot timer until the picture settles, fails or runs out of time.
 * start() resets the state and makes the first grab itself, so done may be called before start()
 * returns. Each round compares its grab with the one kept from the round before, then either arms
 * the timer again or hands over to _finish(), which cuts out the box and reports.
 */
#include "settled_grab.h"

#include <cstring>
#include <new>
#include <utility>

#include "app_constants.h"

namespace {

// Pixel for pixel; RGB32's unused top byte doesn't count.
bool same_pixels(const QImage &a, const QImage &b)
{
    // Before the first grab _previous is null and differs in size from a real picture, so one grab
    // alone never counts as settled.
    if (a.isNull() || a.size() != b.size() || a.format() != b.format())
        return false;
    if (a.depth() != 32)
        return a == b;
    const size_t row_bytes = size_t(a.width()) * 4;
    for (int y = 0; y < a.height(); ++y) {
        const auto *p = reinterpret_cast<const quint32 *>(a.constScanLine(y));
        const auto *q = reinterpret_cast<const quint32 *>(b.constScanLine(y));
        if (std::memcmp(p, q, row_bytes) == 0)
            continue;
        if (a.format() != QImage::Format_RGB32)
            return false;
        for (int x = 0; x < a.width(); ++x) {
            if ((p[x] ^ q[x]) & 0x00ffffff)
                return false;
        }
    }
    return true;
}

} // namespace

SettledGrab::SettledGrab(QObject *parent) : QObject(parent)
{
    _timer.setSingleShot(true);
    _timer.setInterval(CAPTURE_SETTLE_INTERVAL_MS);
    connect(&_timer, &QTimer::timeout, this, &SettledGrab::_grab_again);
}

void SettledGrab::start(Grab grab, const QRect &watched, const QRect &box, QDeadlineTimer deadline,
                        Done done)
{
    // A pending timeout of the dropped run must not fire into the new one; the dropped run's done
    // is never called.
    _timer.stop();
    _grab = std::move(grab);
    _done = std::move(done);
    _watched = watched;
    _box = box;
    _deadline = deadline;
    _previous = GrabResult();
    _grabs = 0;
    _grab_again();
}

void SettledGrab::_grab_again()
{
    GrabResult current;
    try {
        current = _grab(_watched);
    } catch (const std::bad_alloc &) {
        current = {QImage(), {GrabFailure::Cause::NoMemory}};
    }
    ++_grabs;
    // remainingTime() is -1 for a deadline that never comes, which would read as no time left, so
    // isForever() is asked first.
    const bool no_time_left =
        !_deadline.isForever() && _deadline.remainingTime() < CAPTURE_SETTLE_INTERVAL_MS;
    if (current.image.isNull() || same_pixels(current.image, _previous.image) || no_time_left) {
        _finish(std::move(current));
        return;
    }
    // Two pictures at a time at most: the one before goes as the next comes.
    _previous = std::move(current);
    _timer.start();
}

void SettledGrab::_finish(GrabResult last)
{
    _previous = GrabResult();
    GrabResult picture = last;
    if (!last.image.isNull()) {
        // Where device pixels are finer than the coordinates, the grab holds scale times more.
        const QPoint offset = _box.topLeft() - _watched.topLeft();
        // With watched at 100,100, box at 110,120 and a scale of 1.5, the offset 10,20 becomes
        // 15,30 in the grab's pixels.
        const QRect part(QPoint(qRound(offset.x() * last.scale), qRound(offset.y() * last.scale)),
                         device_size(_box, last.scale));
        picture.image = last.image.copy(part);
        if (picture.image.isNull())
            picture = {QImage(), {GrabFailure::Cause::NoMemory}, last.scale};
    }
    // The whole region's grab goes before the picture is saved.
    last = GrabResult();
    // The callbacks leave the members before the call, so done may call start() again without its
    // new ones being cleared afterwards.
    const Done done = std::move(_done);
    _done = nullptr;
    _grab = nullptr;
    done(picture);
}
