#include "window_module.h"

#include "window_entry.h"

// Builds that link the windowed part into the program call it straight.

int run_window(int &argc, char **argv)
{
    return quendrix_run_window(&argc, argv);
}

CaptureOutcome capture_through_window_module(const CommandLine &command, int &argc, char **argv,
                                             std::unique_ptr<QCoreApplication> *app)
{
    CaptureOutcome outcome;
    quendrix_capture_with_toolkit(&command, &argc, argv, app, &outcome);
    return outcome;
}
