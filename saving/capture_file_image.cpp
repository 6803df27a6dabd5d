/*
 * Lets a QImage be saved by converting it to a PixelBuffer and calling the overload that takes one
 * with the same remaining arguments. The three saves share one conversion step, which reports
 * through its failed argument.
 */
#include "capture_file.h"

#include <QImage>

#include "image_pixels.h"

namespace {

// The image's pixels for the saves below; an image that can't be converted fails as a PNG
// that can't be written, with nothing touched on disk.
PixelBuffer pixels_to_save(const QImage &image, const QString &where, SavedCapture *failed)
{
    PixelBuffer pixels = pixels_of(image);
    // A null image is no conversion failure: failed stays as it was and the null pixels go on to
    // the save.
    if (pixels.is_null() && !image.isNull())
        *failed = {QString(),
                   {.cause = SaveFailure::Cause::WriteFailed,
                    .path = where,
                    .png = {PngFailure::Cause::NoMemoryToConvert}}};
    return pixels;
}

} // namespace

SavedCapture save_capture(const QImage &image, const QString &folder,
                          const std::function<QString()> &next_path, const CaptureInfo &info)
{
    SavedCapture failed;
    const PixelBuffer pixels = pixels_to_save(image, folder, &failed);
    // pixels is a PixelBuffer, so this picks the other overload and does not call itself; that
    // happens only once a failed conversion is ruled out.
    return failed.failure.failed() ? failed : save_capture(pixels, folder, next_path, info);
}

SavedCapture save_capture(const QImage &image, const QString &folder, const QString &stamp,
                          const CaptureInfo &info)
{
    SavedCapture failed;
    const PixelBuffer pixels = pixels_to_save(image, folder, &failed);
    return failed.failure.failed() ? failed : save_capture(pixels, folder, stamp, info);
}

SavedCapture save_capture_as(const QImage &image, const QString &path, const CaptureInfo &info)
{
    SavedCapture failed;
    const PixelBuffer pixels = pixels_to_save(image, path, &failed);
    return failed.failure.failed() ? failed : save_capture_as(pixels, path, info);
}
