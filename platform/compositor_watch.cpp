/*
 * Holds the compositing state, which the platform's follower updates, and signals only when it
 * really changes.
 */
#include "compositor_watch.h"

#include <QAbstractNativeEventFilter>

CompositorWatch::CompositorWatch(QObject *parent) : QObject(parent)
{
    _follower = follow_compositor(this);
}

CompositorWatch::~CompositorWatch() = default;

void CompositorWatch::set_active(bool active)
{
    if (active == _active)
        return;
    _active = active;
    emit active_changed(active);
}
