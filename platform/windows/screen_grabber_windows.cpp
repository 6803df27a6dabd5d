/*
 * Takes a picture of a desktop box and hands back either the image or a failure that names its
 * cause. The image is allocated first, the Win32 layer writes straight into its pixels, and the
 * areas outside the screens are treated last, on the same image. An error from the layer goes
 * through failure, which turns it into the program's own causes.
 */
#include "screen_grabber_backends.h"

#include <string>

#include "win32_layer.h"

namespace {

GrabFailure failure(const win32::GrabError &error, const QRect &box)
{
    using Cause = GrabFailure::Cause;
    switch (error.fault) {
    case win32::GrabFault::EmptyBox:
        return {Cause::EmptyBox};
    case win32::GrabFault::NoMemory:
        return {.cause = Cause::NoMemoryForCopy, .picture = box.size()};
    case win32::GrabFault::NoScreenContext:
        return {Cause::NoScreenContext};
    case win32::GrabFault::NoCopyContext:
        return {Cause::NoCopyContext};
    case win32::GrabFault::CopyFailed:
        return {.cause = Cause::ScreenCopyFailed,
                .detail = QString::fromStdString(error.system.text),
                .number = qint64(error.system.code)};
    case win32::GrabFault::Unavailable:
    case win32::GrabFault::None:
        break;
    }
    // A fault added later without a case of its own ends up here too.
    return {Cause::NoGrabber, QStringLiteral("windows")};
}

// Copies from the screen's device context; the Win32 layer leaves layered windows out.
class WindowsScreenGrabber : public ScreenGrabber
{
public:
    GrabResult grab(const QRect &box) override
    {
        // Four bytes a pixel leave no padding between rows, so the image is the unbroken run of
        // width * height values that grab_screen fills.
        QImage image(box.size(), QImage::Format_RGB32);
        if (image.isNull())
            return {QImage(), {GrabFailure::Cause::NoMemory}};
        win32::GrabError error;
        // Has to come before the copy, or a window hidden just now could still be in the frame
        // that is read.
        win32::flush_compositor();
        if (!win32::grab_screen(box.x(), box.y(), box.width(), box.height(),
                                reinterpret_cast<std::uint32_t *>(image.bits()), &error))
            return {QImage(), failure(error, box)};
        // The layer blackens only what lies beyond the virtual desktop, which is one rectangle
        // round all screens. Screens of 1920x1080 and 1280x720 with level tops still leave
        // 1280x360 uncovered inside it.
        blacken_outside_screens(&image, box, screen_geometries());
        return {image};
    }
};

} // namespace

std::unique_ptr<ScreenGrabber> create_platform_grabber(const QString &platform_name, GrabberUse)
{
    if (platform_name != QLatin1String("windows"))
        return nullptr;
    return std::make_unique<WindowsScreenGrabber>();
}

std::unique_ptr<PixelGrabber> create_windowless_grabber(GrabFailure *)
{
    // The screens and their scaling come from Qt here.
    return nullptr;
}
