#pragma once

#include <QImage>
#include <QRect>
#include <QRegion>

#include <functional>
#include <memory>

class QPainter;
class ScreenGrabber;

// A picture of the desktop as it lies behind the program's own windows. Without a compositing
// manager the X server keeps no pixels under a window, so the frame paints its interior from
// this picture. Only what the windows cover is ever read: where they are about to appear
// while they are hidden, and before a window of ours moves or grows, the part of the screen
// it is about to cover. Every pixel thus holds what it showed the last time it was seen.
class DesktopBackdrop
{
public:
    // Milliseconds of a monotonic clock.
    using Clock = std::function<qint64()>;

    DesktopBackdrop();
    ~DesktopBackdrop();

    void set_grabber(std::unique_ptr<ScreenGrabber> grabber);
    void set_clock(Clock clock);

    // Starts the picture anew, for a desktop of the given rectangle, with what lies in take:
    // where the program's windows are about to appear. They must be hidden now.
    void refresh(const QRect &desktop, const QRegion &take);
    // Call just before one of the program's windows moves or grows to target, while covered is
    // what they hide now: reads from the screen the part of target that lies open.
    void before_cover(const QRect &target, const QRegion &covered);
    void clear();

    bool is_empty() const { return _known.isEmpty(); }
    // The picture, covering box in desktop coordinates: the frame's place after a start with
    // the frame alone, the whole desktop once more was read. Only its known part holds pixels
    // read from the screen.
    const QImage &image() const { return _image; }
    QRect box() const { return _box; }
    const QRegion &known() const { return _known; }

    // Paints what lies behind the global rectangle into local (of the same size); black at
    // alpha 1 where nothing is known.
    void paint(QPainter *painter, const QRect &local, const QRect &global) const;

private:
    void _take(const QRegion &region);
    // Makes the picture span area, keeping what it holds; false without the memory for it.
    bool _cover(const QRect &area);

    std::unique_ptr<ScreenGrabber> _grabber;
    Clock _clock;
    QImage _image;
    QRect _box;
    QRect _desktop;
    QRegion _known;
    // What the program's windows covered since the moves began: a pixel they left only a moment
    // ago may not be repainted by its owner yet, so it keeps the picture's older value.
    QRegion _swept;
    qint64 _last_cover = 0;
};
