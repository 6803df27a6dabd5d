#pragma once

#include <QDateTime>
#include <QRect>
#include <QString>

#include <functional>

class PendingSave;
class PixelBuffer;
class PixelGrabber;
class ScreenGrabber;
struct GrabResult;
struct PixelGrab;
struct GrabResult;

// Where a capture's picture goes.
struct CaptureDestination
{
    enum class Kind {
        Folder,         // a new time-stamped file in path, the folder made first where missing
        File,           // exactly the file path, which must not exist yet
        StandardOutput, // the PNG on standard output
        Clipboard,      // the clipboard; needs Qt's GUI application
    };

    Kind kind = Kind::Folder;
    QString path;
    // For Folder: the save into path begun already, while the capture waited (PendingSave);
    // without one the capture begins it itself, before the grab.
    PendingSave *pending = nullptr;
};

// How a capture ended: the message the bar shows (red when error), which the command line
// prints on a failure, and the file written ("-" for standard output).
struct CaptureOutcome
{
    QString message;
    bool error = false;
    QString file;
};

// The time a capture's name and metadata carry; asked once the folder exists, before the grab.
using CaptureClock = std::function<QDateTime()>;

// Puts a picture on the clipboard and says how that went; the side with Qt's GUI has one.
using ClipboardCopy = std::function<CaptureOutcome(const PixelBuffer &)>;

// One capture, without any window: grabs box, checks that the picture holds the device pixels
// under it, saves or copies it and tells how that went. Every failure ends in the outcome,
// running out of memory too; nothing throws. Needs no more of Qt than its core; a clipboard
// destination fails without clipboard.
CaptureOutcome capture_pixels(PixelGrabber &grabber, const QRect &box,
                              const CaptureDestination &destination,
                              const CaptureClock &clock = QDateTime::currentDateTime,
                              const ClipboardCopy &clipboard = {});

// The same for a picture of box grabbed already.
CaptureOutcome capture_grabbed_pixels(const PixelGrab &grabbed, const QRect &box,
                                      const CaptureDestination &destination,
                                      const CaptureClock &clock = QDateTime::currentDateTime,
                                      const ClipboardCopy &clipboard = {});

// The same two through Qt's grabbers and images, Qt's clipboard at hand
// (screen_capture_toolkit.cpp, the one file here that needs Qt's GUI).
CaptureOutcome capture_screen(ScreenGrabber &grabber, const QRect &box,
                              const CaptureDestination &destination,
                              const CaptureClock &clock = QDateTime::currentDateTime);

// A picture of box grabbed already (the last of the grabs that waited for a still screen):
// checked, saved or copied as capture_screen does with its own grab.
CaptureOutcome capture_picture(const GrabResult &grabbed, const QRect &box,
                               const CaptureDestination &destination,
                               const CaptureClock &clock = QDateTime::currentDateTime);

// The outcome of a capture that could not even start (no grabber, no position), in the same
// words: why, after the destination's "could not save" or "could not copy".
CaptureOutcome capture_failure(CaptureDestination::Kind kind, const QString &why);
