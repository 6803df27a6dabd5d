#include <QAbstractNativeEventFilter>

#include "compositor_watch.h"

// Platforms without a compositor selection to follow: the watch keeps saying "running".
std::unique_ptr<QAbstractNativeEventFilter> follow_compositor(CompositorWatch *)
{
    return nullptr;
}
