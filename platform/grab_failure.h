#pragma once

#include <QSize>
#include <QString>

// Why a grab gave no picture, for the messages unit to put into words. Besides the cause it
// carries what those words name: a platform, display, service or file (subject), the other
// side's own error text (detail), a number (an error code, a depth, seconds) and picture
// sizes (the portal's picture and the layout's, or the size of a copy).
struct GrabFailure
{
    enum class Cause {
        None,
        NoMemory,                // no memory for the picture
        NoGrabber,               // subject: the platform, which has no way to grab
        NoDisplayNamed,          // DISPLAY is empty
        DisplayUnreachable,      // subject: DISPLAY
        NoRootScreen,            // the X server lists no screen
        ServerGaveNoImage,       // number: the X error code
        ServerImageShort,        // the X server's image is smaller than asked
        UnsupportedDepth,        // number: the colour depth in bits
        CompositorCopyFailed,    // wlroots' screen copy failed, with no fallback
        NoSessionBus,            // no D-Bus session bus
        NoPortal,                // subject: the portal's service name
        PortalLacksScreenshot,   // subject: the screenshot interface's name
        PortalTimedOut,          // number: seconds waited
        PortalError,             // detail: the bus's error message
        PortalRefused,           // the user did not allow the screenshot
        PortalCancelled,         // the portal ended the request
        PortalResponse,          // number: the portal's other response code
        PortalGaveNoFile,        // the answer names no local file
        PortalFileUnreadable,    // subject: the file, detail: the image reader's error
        PortalPictureUnreadable, // no picture, or no screens to cut it by
        PortalPictureTooSmall,   // picture, layout
        PortalPictureMisshapen,  // picture, layout: not a uniform multiple
        KwinNotAuthorized,       // KWin refused: no desktop entry asks for its interface
        KwinTimedOut,            // number: seconds waited
        KwinError,               // detail: KWin's or the system's error message
        KwinPictureUnreadable,   // detail: what of KWin's raw picture is wrong
        KwinPictureMisshapen,    // picture: KWin's size, layout: the area asked for
        EmptyBox,                // Windows: the box to copy is empty
        NoMemoryForCopy,         // Windows: picture: the size of the copy
        NoScreenContext,         // Windows: no drawing context for the screen
        NoCopyContext,           // Windows: no drawing context to copy into
        ScreenCopyFailed,        // Windows: number: the error code, detail: the system's words
    };

    // Every field has a default, so that a failure names only what it has: {Cause::NoMemory}.
    Cause cause = Cause::None;
    QString subject = {};
    QString detail = {};
    qint64 number = 0;
    QSize picture = {};
    QSize layout = {};

    bool failed() const { return cause != Cause::None; }
};
