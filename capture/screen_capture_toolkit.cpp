#include "screen_capture.h"

#include <QClipboard>
#include <QGuiApplication>

#include <utility>

#include "image_pixels.h"
#include "messages.h"
#include "screen_grabber.h"

namespace {

// Qt's grabber, seen as one of pixel buffers: the image's memory is shared, not copied.
class ToolkitPixels : public PixelGrabber
{
public:
    explicit ToolkitPixels(ScreenGrabber &grabber) : _grabber(grabber) {}

    PixelGrab grab(const QRect &box) override
    {
        const GrabResult grabbed = _grabber.grab(box);
        return {pixels_of(grabbed.image), grabbed.failure, grabbed.scale};
    }

private:
    ScreenGrabber &_grabber;
};

CaptureOutcome copied_to_clipboard(const PixelBuffer &pixels)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return capture_failure(CaptureDestination::Kind::Clipboard, messages::no_clipboard());
    // The clipboard shares the image; on X11 it is served for as long as the program runs.
    clipboard->setImage(image_of(pixels));
    return {messages::copied(), false, QString()};
}

} // namespace

CaptureOutcome capture_screen(ScreenGrabber &grabber, const QRect &box,
                              const CaptureDestination &destination, const CaptureClock &clock)
{
    ToolkitPixels pixels(grabber);
    return capture_pixels(pixels, box, destination, clock, copied_to_clipboard);
}

CaptureOutcome capture_picture(const GrabResult &grabbed, const QRect &box,
                               const CaptureDestination &destination, const CaptureClock &clock)
{
    return capture_grabbed_pixels({pixels_of(grabbed.image), grabbed.failure, grabbed.scale}, box,
                                  destination, clock, copied_to_clipboard);
}
