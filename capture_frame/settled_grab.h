#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QRect>
#include <QTimer>

#include <functional>

#include "screen_grabber.h"

// A picture of the screen taken once it is still. A compositing manager may go on painting a
// window for a while after it was hidden (a fade-out): the region the windows covered is
// grabbed again and again until two grabs in a row are the same, and the last one is the
// picture; where the screen never stands still (a video), the deadline ends the wait. Runs on
// a timer, so the event loop goes on meanwhile.
class SettledGrab : public QObject
{
    Q_OBJECT

public:
    using Grab = std::function<GrabResult(const QRect &box)>;
    using Done = std::function<void(const GrabResult &picture)>;

    explicit SettledGrab(QObject *parent = nullptr);

    // Grabs watched at once and then every CAPTURE_SETTLE_INTERVAL_MS until two grabs agree,
    // a grab fails, or the next grab would come after deadline; then calls done with box cut
    // from the last grab (black where box reaches beyond watched), or with the failure. A run
    // under way is dropped.
    void start(Grab grab, const QRect &watched, const QRect &box, QDeadlineTimer deadline,
               Done done);
    bool running() const { return _timer.isActive(); }
    // The grabs of the last run.
    int grabs() const { return _grabs; }

private:
    void _grab_again();
    void _finish(GrabResult last);

    Grab _grab;
    Done _done;
    QRect _watched;
    QRect _box;
    QDeadlineTimer _deadline;
    QTimer _timer;
    GrabResult _previous;
    int _grabs = 0;
};
