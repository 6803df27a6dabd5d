#include "screen_grabber_backends.h"

// Builds without D-Bus have no portal to ask.
std::unique_ptr<ScreenGrabber> create_portal_grabber()
{
    return nullptr;
}
