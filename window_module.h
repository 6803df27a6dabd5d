#pragma once

#include <memory>

#include "command_line_capture.h"

class QCoreApplication;

// The windowed program: the frame and its bar, and everything else that needs Qt's GUI. Where
// the build makes it a library of its own (Linux), a command-line capture on an X11 desktop
// never loads it, nor Qt's GUI libraries: the process starts like a small tool. Elsewhere it
// is linked into the program, and these only call it.

// Shows the frame and runs the program until it ends; gives the exit status.
int run_window(int &argc, char **argv);

// capture_with_toolkit, from the windowed part: a ToolkitCapture.
CaptureOutcome capture_through_window_module(const CommandLine &command, int &argc, char **argv,
                                             std::unique_ptr<QCoreApplication> *app);
