#include "command_line_capture.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcessEnvironment>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app_constants.h"
#include "command_line_steps.h"
#include "console_output.h"
#include "messages.h"
#include "pixel_grabber.h"
#include "platform_choice.h"
#include "png_encoder.h"
#include "screen_capture.h"
#include "settings_store.h"
#include "win32_layer.h"

namespace {

using console_output::Stream;

// The encoder's threads for the one picture this process makes: six of its eight. At
// 3840 x 2160 on 8 cores the capture then adds 1.08 x the picture's memory instead of 1.10,
// for about 5 ms more.
constexpr int ONE_PICTURE_THREADS = 6;

QStringList toolkit_warnings;

// Qt's chatter would be stray output on a terminal: it is kept back, unless the
// toolkit gives up (no display, say), and then it says why the capture failed.
void hold_back_toolkit_messages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtWarningMsg || type == QtCriticalMsg)
        toolkit_warnings.append(message);
    if (type != QtFatalMsg)
        return;
    toolkit_warnings.append(message);
    console_output::print(Stream::Error,
                          messages::not_saved(toolkit_warnings.join(QLatin1Char(' '))) +
                              QLatin1Char('\n'));
    std::_Exit(1);
}

// The grab, with its steps noted for the benchmark.
class NotedGrabber : public PixelGrabber
{
public:
    explicit NotedGrabber(PixelGrabber &grabber) : _grabber(grabber) {}

    PixelGrab grab(const QRect &box) override
    {
        command_line_steps::note(command_line_steps::Step::GrabStarted);
        PixelGrab grabbed = _grabber.grab(box);
        command_line_steps::note(command_line_steps::Step::Grabbed);
        return grabbed;
    }

private:
    PixelGrabber &_grabber;
};

// The names the settings' store is found by.
void name_the_program()
{
    QCoreApplication::setApplicationName(QString::fromLatin1(APP_NAME));
    QCoreApplication::setOrganizationName(QString::fromLatin1(APP_ORGANIZATION));
}

} // namespace

CaptureDestination capture_destination(const CommandLine &command)
{
    using Kind = CaptureDestination::Kind;
    if (command.output == QLatin1String("-"))
        return {Kind::StandardOutput, QString()};
    if (!command.output.isEmpty())
        return {Kind::File, command.output};
    return {Kind::Folder, SettingsStore().output_folder()};
}

CommandLine command_as_read(const CommandLine &command)
{
    name_the_program();
    // Qt's view of the arguments is the one that keeps every character of a file name
    // on Windows; elsewhere it is the same command line.
    const CommandLine read_again = parse_command_line(QCoreApplication::arguments());
    return read_again.action == CommandLine::Action::Capture ? read_again : command;
}

int run_command_line(const CommandLine &command, int &argc, char **argv,
                     ToolkitCapture toolkit_capture)
{
    // A GUI program on Windows: its output goes to the terminal it was started from.
    win32::attach_parent_console();
    switch (command.action) {
    case CommandLine::Action::Windowed:
        return 2;
    // Started without a console (from Explorer, say), these would end without a word: they
    // show in a message box instead.
    case CommandLine::Action::Help:
        console_output::print_or_show(Stream::Output, command_line_help());
        return 0;
    case CommandLine::Action::Version:
        console_output::print_or_show(
            Stream::Output, QStringLiteral("%1 %2\n").arg(QLatin1String(APP_NAME),
                                                          QLatin1String(QUENDRIX_VERSION)));
        return 0;
    case CommandLine::Action::Malformed:
        console_output::print_or_show(
            Stream::Error,
            QStringLiteral("quendrix: %1\n%2").arg(command.error, command_line_usage()));
        return 2;
    case CommandLine::Action::Capture:
        break;
    }

    qInstallMessageHandler(hold_back_toolkit_messages);
    PngEncoder::limit_automatic_threads(ONE_PICTURE_THREADS);
    // On an X11 desktop the grab needs no more of Qt than its core: setting up its
    // GUI would take longer than the whole capture.
    std::unique_ptr<PixelGrabber> grabber;
    GrabFailure unreachable;
    if (!command.toolkit_options &&
        grabs_without_toolkit_gui(QProcessEnvironment::systemEnvironment()))
        grabber = create_windowless_grabber(&unreachable);
    // Kept until the process ends below.
    std::unique_ptr<QCoreApplication> app;
    CaptureOutcome outcome;
    if (grabber || unreachable.failed()) {
        command_line_steps::note(command_line_steps::Step::Connected);
        // No application object: nothing here needs one (no events, no windows, the arguments
        // as argv has them on X11), and it would cost half a millisecond, a twentieth of a
        // small capture. A system error's words still come in the user's language and
        // characters; the locale's other parts, which nothing here reads, would cost as much
        // again to load.
        std::setlocale(LC_CTYPE, "");
#ifdef LC_MESSAGES // POSIX's, missing where the C library has no messages of its own to translate
        std::setlocale(LC_MESSAGES, "");
#endif
        name_the_program();
        const CaptureDestination destination = capture_destination(command);
        command_line_steps::note(command_line_steps::Step::Prepared);
        command_line_steps::follow_the_save();
        // Without a grabber nothing is read or made: any file's words will do.
        if (grabber) {
            NotedGrabber noted(*grabber);
            outcome = capture_pixels(noted, command.box, destination);
        } else {
            outcome =
                capture_failure(CaptureDestination::Kind::File, messages::reason(unreachable));
        }
    } else {
        outcome = toolkit_capture(command, argc, argv, &app);
    }
    int status = 0;
    if (outcome.error) {
        console_output::print(Stream::Error, outcome.message + QLatin1Char('\n'));
        status = 1;
    } else if (outcome.file != QLatin1String("-")) {
        console_output::print(Stream::Output,
                              QDir::toNativeSeparators(outcome.file) + QLatin1Char('\n'));
    }
    // Everything is written and closed. Tearing Qt down would only cost time (on X11
    // it loads the whole font configuration just to free it), so the process ends here.
    command_line_steps::report();
    std::fflush(nullptr);
    std::_Exit(status);
}
