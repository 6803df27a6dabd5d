#pragma once

#include "screen_grabber.h"

// The back ends' factories, private to platform/. create_screen_grabber asks the build's back end
// first and falls back to the unsupported grabber.

// The back end that the build compiled for this platform name ("xcb", "windows"), or none.
// Each platform's grabber file defines it; the build picks the file.
std::unique_ptr<ScreenGrabber> create_platform_grabber(const QString &platform_name,
                                                       GrabberUse use);

// The desktop portal's screenshot, for Wayland sessions; nullptr where the build has no D-Bus.
std::unique_ptr<ScreenGrabber> create_portal_grabber();

// wlroots' screen copy in front of fallback, where the compositor offers it: a box within one
// output is copied straight from the compositor, anything else (a box across outputs, a failed
// copy) goes to fallback. fallback itself where the compositor or the build has no screen copy.
std::unique_ptr<ScreenGrabber> create_screencopy_grabber(std::unique_ptr<ScreenGrabber> fallback);

// KWin's own screenshot interface in front of fallback, on KDE Plasma where KWin offers it;
// where KWin refuses (a program without its desktop entry) fallback is asked. fallback itself
// elsewhere, or where the build has no D-Bus.
std::unique_ptr<ScreenGrabber> create_kwin_grabber(std::unique_ptr<ScreenGrabber> fallback);

// Used where nothing can grab, e.g. a pure Wayland session or the offscreen platform.
class UnsupportedScreenGrabber : public ScreenGrabber
{
public:
    explicit UnsupportedScreenGrabber(const QString &platform);
    GrabResult grab(const QRect &box) override;

private:
    QString _platform;
};
