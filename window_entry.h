#pragma once

#include <memory>

#include "command_line_capture.h"

class QCoreApplication;

// The windowed part's two ways in, under names a library loader can look up (C linkage). The
// types are the program's own: the library and the program are always built together.
extern "C" {

// The windowed program, from QApplication to the end of its event loop.
int quendrix_run_window(int *argc, char **argv);

// capture_with_toolkit.
void quendrix_capture_with_toolkit(const CommandLine *command, int *argc, char **argv,
                                   std::unique_ptr<QCoreApplication> *app, CaptureOutcome *outcome);
}
