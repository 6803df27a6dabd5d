#include "capture_frame/desktop_backdrop.h"

#include <QElapsedTimer>
#include <QPainter>

#include "platform/screen_grabber.h"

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

void DesktopBackdrop::refresh(const QRect &desktop, const QRegion &covered)
{
    if (!_grabber || desktop.isEmpty())
        return;
    GrabResult grabbed = _grabber->grab(desktop);
    if (grabbed.image.size() != desktop.size())
        return;
    QImage picture = grabbed.image.convertToFormat(QImage::Format_RGB32);
    const QRegion hidden = covered & desktop;
    if (!hidden.isEmpty()) {
        // The grab shows the program's own windows there; those pixels are unknown.
        QPainter painter(&picture);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect &part : hidden)
            painter.fillRect(part.translated(-desktop.topLeft()), Qt::black);
        for (const QRect &part : hidden &_box)
            painter.drawImage(part.topLeft() - desktop.topLeft(), _image,
                              part.translated(-_box.topLeft()));
    }
    _image = picture;
    _box = desktop;
    _swept = hidden;
    _last_cover = _clock();
}

void DesktopBackdrop::before_cover(const QRect &target, const QRegion &covered)
{
    if (_image.isNull())
        return;
    const qint64 now = _clock();
    if (now - _last_cover > SETTLE_MS)
        _swept = covered;
    else
        _swept |= covered;
    _last_cover = now;
    _take((QRegion(target) & _box) - _swept);
    _swept |= target;
}

void DesktopBackdrop::_take(const QRegion &region)
{
    if (region.isEmpty() || !_grabber)
        return;
    if (region.rectCount() > MAX_PIECES) {
        const QRect bounds = region.boundingRect();
        const GrabResult grabbed = _grabber->grab(bounds);
        if (grabbed.image.size() != bounds.size())
            return;
        for (const QRect &part : region)
            copy_into(&_image, part.topLeft() - _box.topLeft(), grabbed.image,
                      part.translated(-bounds.topLeft()));
        return;
    }
    for (const QRect &part : region) {
        const GrabResult grabbed = _grabber->grab(part);
        if (grabbed.image.size() == part.size())
            copy_into(&_image, part.topLeft() - _box.topLeft(), grabbed.image,
                      grabbed.image.rect());
    }
}

void DesktopBackdrop::clear()
{
    _image = QImage();
    _box = QRect();
    _swept = QRegion();
}

void DesktopBackdrop::paint(QPainter *painter, const QRect &local, const QRect &global) const
{
    painter->fillRect(local, QColor(0, 0, 0, 1));
    const QRect part = global & _box;
    if (part.isEmpty())
        return;
    painter->drawImage(part.topLeft() - global.topLeft() + local.topLeft(), _image,
                       part.translated(-_box.topLeft()));
}
