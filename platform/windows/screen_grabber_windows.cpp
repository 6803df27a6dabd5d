#include "screen_grabber_backends.h"

#include <string>

#include "win32_layer.h"

namespace {

// Copies from the screen's device context; the Win32 layer leaves layered windows out.
class WindowsScreenGrabber : public ScreenGrabber
{
public:
    GrabResult grab(const QRect &box) override
    {
        QImage image(box.size(), QImage::Format_RGB32);
        if (image.isNull())
            return {QImage(), QStringLiteral("画像のメモリを確保できません")};
        std::string error;
        win32::flush_compositor();
        if (!win32::grab_screen(box.x(), box.y(), box.width(), box.height(),
                                reinterpret_cast<std::uint32_t *>(image.bits()), &error))
            return {QImage(), QString::fromStdString(error)};
        blacken_outside_screens(&image, box, screen_geometries());
        return {image, QString()};
    }
};

} // namespace

std::unique_ptr<ScreenGrabber> create_platform_grabber(const QString &platform_name)
{
    if (platform_name != QLatin1String("windows"))
        return nullptr;
    return std::make_unique<WindowsScreenGrabber>();
}

std::unique_ptr<ScreenGrabber> create_windowless_grabber(QString *)
{
    // The screens and their scaling come from the toolkit here.
    return nullptr;
}
