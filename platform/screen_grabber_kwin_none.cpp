#include "screen_grabber_backends.h"

// Builds without D-Bus, and other systems than Linux, have no KWin to ask.
std::unique_ptr<ScreenGrabber> create_kwin_grabber(std::unique_ptr<ScreenGrabber> fallback)
{
    return fallback;
}
