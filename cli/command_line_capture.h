#pragma once

#include "command_line.h"
#include "screen_capture.h"

#include <memory>

class QCoreApplication;

// A capture Qt's way, with its GUI application (made into *app) and one of Qt's
// grabbers, for run_command_line where no windowless grabber serves. Qt's side
// supplies it.
using ToolkitCapture = CaptureOutcome (*)(const CommandLine &command, int &argc, char **argv,
                                          std::unique_ptr<QCoreApplication> *app);

// Carries out a command line that parse_command_line did not leave Windowed: prints the help or
// the version, or grabs the box and saves it, showing no window and writing no settings.
// argc and argv go to Qt, which takes its own options from them. Gives the exit
// status (0 saved, or help, version; 1 the capture or the write failed; 2 malformed), by
// returning it or, after a capture, by ending the process at once.
int run_command_line(const CommandLine &command, int &argc, char **argv,
                     ToolkitCapture toolkit_capture);

// The capture Qt's way (command_line_toolkit.cpp, the one file here that needs the
// toolkit's GUI): a ToolkitCapture.
CaptureOutcome capture_with_toolkit(const CommandLine &command, int &argc, char **argv,
                                    std::unique_ptr<QCoreApplication> *app);

// Once the application object exists: the program's names set, and the command as
// Qt read the arguments.
CommandLine command_as_read(const CommandLine &command);

// Where the command's capture goes: the stored output folder, the file given, or standard
// output.
CaptureDestination capture_destination(const CommandLine &command);
