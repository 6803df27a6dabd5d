#include "platform/grabber_backends.h"

// Platforms with no grabber of ours: every capture fails with a clear message.
std::unique_ptr<ScreenGrabber> create_platform_grabber(const QString &)
{
    return nullptr;
}
