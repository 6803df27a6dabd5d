#pragma once

#include <QObject>

#include <memory>

class QAbstractNativeEventFilter;

// Whether a compositing manager blends the windows on the screen, and when that changes.
// Where the platform can't tell (or always composites, like Windows), it counts as running.
class CompositorWatch : public QObject
{
    Q_OBJECT

public:
    explicit CompositorWatch(QObject *parent = nullptr);
    ~CompositorWatch() override;

    bool active() const { return _active; }
    // What the platform's follower calls on a change; tests call it to stand in for one.
    void set_active(bool active);

signals:
    void active_changed(bool active);

private:
    bool _active = true;
    std::unique_ptr<QAbstractNativeEventFilter> _follower;
};

// The platform's part: sets watch's first state and returns what keeps following it, or null
// where there is nothing to follow. Each platform's file defines it; the build picks the file.
std::unique_ptr<QAbstractNativeEventFilter> follow_compositor(CompositorWatch *watch);
