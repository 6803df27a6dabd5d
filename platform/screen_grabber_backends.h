#pragma once

#include "platform/screen_grabber.h"

// The back ends' factories, private to platform/. create_screen_grabber asks the build's back end
// first and falls back to the unsupported grabber.

// The back end that the build compiled for this platform name ("xcb", "windows"), or none.
// Each platform's grabber file defines it; the build picks the file.
std::unique_ptr<ScreenGrabber> create_platform_grabber(const QString &platform_name);

// The desktop portal's screenshot, for Wayland sessions; nullptr where the build has no D-Bus.
std::unique_ptr<ScreenGrabber> create_portal_grabber();

// Used where nothing can grab, e.g. a pure Wayland session or the offscreen platform.
class UnsupportedScreenGrabber : public ScreenGrabber
{
public:
    explicit UnsupportedScreenGrabber(const QString &platform);
    GrabResult grab(const QRect &box) override;

private:
    QString _platform;
};
