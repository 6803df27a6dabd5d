/*
 * Carries one capture from grab to outcome. Both capture entries wrap their picture in a callable
 * and pass it through guarded() to attempt(), which readies a folder destination, reads the clock,
 * grabs, checks the picture's size and hands it to the destination's writer. A step that fails
 * returns its outcome at once, so nothing is written from a picture that did not pass the check.
 * No state is kept between captures; a save begun earlier comes in through the destination.
 */
#include "screen_capture.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <new>

#include "capture_file.h"
#include "capture_names.h"
#include "messages.h"
#include "pending_save.h"
#include "pixel_grabber.h"

namespace {

using Kind = CaptureDestination::Kind;

CaptureOutcome saved_to(const SavedCapture &saved)
{
    // An empty path is the sign of a failed save; only then is the failure read.
    if (saved.path.isEmpty())
        return capture_failure(Kind::File, messages::reason(saved.failure));
    // The message shows the bare file name, the outcome's file keeps the path as saved.
    return {messages::saved(QFileInfo(saved.path).fileName()), false, saved.path};
}

CaptureOutcome written_to_standard_output(const PixelBuffer &image, const CaptureInfo &info)
{
    QFile out;
    // Opened on the existing stdout handle, which QFile does not close when it goes out of scope.
    if (!out.open(stdout, QIODevice::WriteOnly))
        return capture_failure(Kind::StandardOutput, out.errorString());
    const PngFailure failure = write_png(image, &out, png_text_chunks(info));
    if (failure.failed())
        return capture_failure(Kind::StandardOutput, messages::reason(failure));
    return {messages::saved(QStringLiteral("-")), false, QStringLiteral("-")};
}

using Grab = std::function<PixelGrab()>;

CaptureOutcome attempt(const Grab &grab, const QRect &box, const CaptureDestination &destination,
                       const CaptureClock &clock, const ClipboardCopy &clipboard)
{
    // The folder made and the file opened before the grab, so that a capture that can't be
    // saved fails without one.
    std::unique_ptr<PendingSave> own_save;
    PendingSave *pending = destination.pending;
    if (destination.kind == Kind::Folder) {
        // The folders are compared as they are spelled: a save begun for another spelling of the
        // same folder is passed over and a new one begun. own_save is declared outside this block
        // because pending points into it until the picture is saved.
        if (!pending || pending->folder() != destination.path) {
            own_save = std::make_unique<PendingSave>(destination.path);
            pending = own_save.get();
        }
        if (pending->failure().failed())
            return capture_failure(destination.kind, messages::reason(pending->failure()));
    }
    // Read once, so the file name and the metadata carry the same time however long the grab
    // takes.
    const QDateTime now = clock();
    const PixelGrab grabbed = grab();
    // Where device pixels are finer than the box's coordinates, the picture is larger than it.
    if (grabbed.pixels.is_null() || grabbed.pixels.size() != device_size(box, grabbed.scale))
        return capture_failure(destination.kind, grabbed.failure.failed()
                                                     ? messages::reason(grabbed.failure)
                                                     : messages::no_picture());
    const CaptureInfo info{now, box};
    CaptureOutcome outcome;
    switch (destination.kind) {
    case Kind::Folder:
        outcome = saved_to(save_capture(
            grabbed.pixels, *pending,
            [&, stamp = capture_time_stamp(now)] {
                // Looks again at each call, with the stamp fixed beforehand: where stamp.png is
                // taken it gives stamp_001.png, then stamp_002.png.
                return next_free_capture_path(destination.path, stamp);
            },
            info));
        break;
    case Kind::File:
        outcome = saved_to(save_capture_as(grabbed.pixels, destination.path, info));
        break;
    case Kind::StandardOutput:
        outcome = written_to_standard_output(grabbed.pixels, info);
        break;
    case Kind::Clipboard:
        // An empty std::function would throw when called, so it is tested first.
        outcome = clipboard ? clipboard(grabbed.pixels)
                            : capture_failure(Kind::Clipboard, messages::no_clipboard());
        break;
    }
    if (!outcome.error)
        outcome.message += messages::device_size_note(grabbed.pixels.size(), grabbed.scale);
    return outcome;
}

// Every failure ends in the outcome, running out of memory too.
CaptureOutcome guarded(const Grab &grab, const QRect &box, const CaptureDestination &destination,
                       const CaptureClock &clock, const ClipboardCopy &clipboard)
{
    // bad_alloc is itself a std::exception, so its handler has to come first to be reached.
    try {
        return attempt(grab, box, destination, clock, clipboard);
    } catch (const std::bad_alloc &) {
        return capture_failure(destination.kind, messages::out_of_memory());
    } catch (const std::exception &error) {
        return capture_failure(destination.kind, QString::fromLocal8Bit(error.what()));
    }
}

} // namespace

CaptureOutcome capture_pixels(PixelGrabber &grabber, const QRect &box,
                              const CaptureDestination &destination, const CaptureClock &clock,
                              const ClipboardCopy &clipboard)
{
    // The grab runs only when attempt() calls it, inside the try, so what it throws becomes an
    // outcome too.
    return guarded([&] { return grabber.grab(box); }, box, destination, clock, clipboard);
}

CaptureOutcome capture_grabbed_pixels(const PixelGrab &grabbed, const QRect &box,
                                      const CaptureDestination &destination,
                                      const CaptureClock &clock, const ClipboardCopy &clipboard)
{
    return guarded([&] { return grabbed; }, box, destination, clock, clipboard);
}

CaptureOutcome capture_failure(CaptureDestination::Kind kind, const QString &why)
{
    const QString message =
        kind == Kind::Clipboard ? messages::not_copied(why) : messages::not_saved(why);
    return {message, true, QString()};
}
