#include "screen_grabber_backends.h"

// Every build has it: platforms without a back end of ours fail every capture in words.
UnsupportedScreenGrabber::UnsupportedScreenGrabber(const QString &platform) : _platform(platform) {}

GrabResult UnsupportedScreenGrabber::grab(const QRect &)
{
    return {QImage(), {GrabFailure::Cause::NoGrabber, _platform}};
}
