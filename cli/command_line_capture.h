#pragma once

#include "command_line.h"

// Carries out a command line that parse_command_line did not leave Windowed: prints the help or
// the version, or grabs the box and saves it, showing no window and writing no settings.
// argc and argv go to Qt, which takes its own options from them. Gives the exit
// status (0 saved, or help, version; 1 the capture or the write failed; 2 malformed), by
// returning it or, after a capture, by ending the process at once.
int run_command_line(const CommandLine &command, int &argc, char **argv);
