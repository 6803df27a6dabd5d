#include "command_line_capture.h"

#include <QGuiApplication>

#include "screen_grabber.h"

CaptureOutcome capture_with_toolkit(const CommandLine &command, int &argc, char **argv,
                                    std::unique_ptr<QCoreApplication> *app)
{
    // Nothing is drawn and nothing is typed: the toolkit needn't set up OpenGL or an input
    // method, which would take most of its start-up.
    for (const char *name : {"QT_XCB_GL_INTEGRATION", "QT_IM_MODULE"}) {
        if (!qEnvironmentVariableIsSet(name))
            qputenv(name, "none");
    }
    *app = std::make_unique<QGuiApplication>(argc, argv);
    const std::unique_ptr<ScreenGrabber> grabber = create_screen_grabber(GrabberUse::Few);
    const CommandLine chosen = command_as_read(command);
    return capture_screen(*grabber, chosen.box, capture_destination(chosen));
}
