#include "desktop_backdrop.h"

#include <QElapsedTimer>
#include <QPainter>

#include "screen_grabber.h"

namespace {

// After this long without a move, the program's windows count as having rested: what they
// left before is taken as repainted.
constexpr qint64 SETTLE_MS = 250;

// Above this many pieces one grab of their bounding box is cheaper than a grab of each.
constexpr int MAX_PIECES = 8;

void copy_into(QImage *target, const QPoint &at, const QImage &source, const QRect &part)
{
    QPainter painter(target);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(at, source, part);
}

} // namespace

DesktopBackdrop::DesktopBackdrop()
{
    QElapsedTimer timer;
    timer.start();
    _clock = [timer] { return timer.elapsed(); };
}

DesktopBackdrop::~DesktopBackdrop() = default;

void DesktopBackdrop::set_grabber(std::unique_ptr<ScreenGrabber> grabber)
{
    _grabber = std::move(grabber);
}

void DesktopBackdrop::set_clock(Clock clock)
{
    _clock = std::move(clock);
}

void DesktopBackdrop::refresh(const QRect &desktop, const QRegion &take)
{
    if (desktop.isEmpty())
        return;
    _desktop = desktop;
    _known = QRegion();
    const QRegion wanted = take & desktop;
    if (wanted.rectCount() == 1) {
        // The frame alone, as at start: the grab itself becomes the picture. One of the whole
        // desktop waits until a move needs it, as each of its pages costs time to bring in.
        _image = QImage();
        _box = QRect();
        const QRect part = wanted.boundingRect();
        if (_grabber) {
            if (const GrabResult grabbed = _grabber->grab(part);
                grabbed.image.size() == part.size()) {
                _image = grabbed.image;
                _box = part;
                _known = part;
            }
        }
    } else {
        _take(wanted);
    }
    _swept = wanted;
    _last_cover = _clock();
}

void DesktopBackdrop::before_cover(const QRect &target, const QRegion &covered)
{
    if (_known.isEmpty())
        return;
    const qint64 now = _clock();
    if (now - _last_cover > SETTLE_MS)
        _swept = covered;
    else
        _swept |= covered;
    _last_cover = now;
    _take((QRegion(target) & _desktop) - _swept);
    _swept |= target;
}

bool DesktopBackdrop::_cover(const QRect &area)
{
    if (_box.contains(area))
        return true;
    // Left unfilled: only pages that receive pixels become resident.
    QImage whole(_desktop.size(), QImage::Format_RGB32);
    if (whole.isNull())
        return false;
    for (const QRect &part : _known)
        copy_into(&whole, part.topLeft() - _desktop.topLeft(), _image,
                  part.translated(-_box.topLeft()));
    _image = whole;
    _box = _desktop;
    return true;
}

void DesktopBackdrop::_take(const QRegion &region)
{
    if (region.isEmpty() || !_grabber || !_cover(region.boundingRect()))
        return;
    const auto keep = [this](const QRect &part, const QImage &source, const QPoint &origin) {
        copy_into(&_image, part.topLeft() - _box.topLeft(), source, part.translated(-origin));
        _known |= part;
    };
    if (region.rectCount() > MAX_PIECES) {
        const QRect bounds = region.boundingRect();
        const GrabResult grabbed = _grabber->grab(bounds);
        if (grabbed.image.size() != bounds.size()) {
            _known -= region;
            return;
        }
        for (const QRect &part : region)
            keep(part, grabbed.image, bounds.topLeft());
        return;
    }
    for (const QRect &part : region) {
        const GrabResult grabbed = _grabber->grab(part);
        if (grabbed.image.size() == part.size())
            keep(part, grabbed.image, part.topLeft());
        else
            _known -= part;
    }
}

void DesktopBackdrop::clear()
{
    _image = QImage();
    _box = QRect();
    _desktop = QRect();
    _known = QRegion();
    _swept = QRegion();
}

void DesktopBackdrop::paint(QPainter *painter, const QRect &local, const QRect &global) const
{
    painter->fillRect(local, QColor(0, 0, 0, 1));
    const QRegion shown = _known & global;
    for (const QRect &part : shown)
        painter->drawImage(part.topLeft() - global.topLeft() + local.topLeft(), _image,
                           part.translated(-_box.topLeft()));
}
