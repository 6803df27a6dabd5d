#include "screen_grabber_backends.h"

// Builds without the Wayland client library have no screen copy of their own.
std::unique_ptr<ScreenGrabber> create_screencopy_grabber(std::unique_ptr<ScreenGrabber> fallback)
{
    return fallback;
}
