#include "command_line.h"
#include "command_line_capture.h"
#include "startup.h"
#include "window_program_start.h"

// quendrix.com, the console twin of quendrix.exe. Typed at a prompt, "quendrix" finds it before
// the .exe (PATHEXT lists .COM first), so the prompt waits for it, sees its output and its exit
// status. A command line for the window goes on to quendrix.exe.
int main(int argc, char *argv[])
{
    // As the window program does (see main.cpp).
    prepare_standard_streams();
    disable_toolkit_scaling();
    enable_per_monitor_dpi_awareness();

    const QStringList arguments = command_line_arguments(argc, argv);
    CommandLine command = parse_command_line(arguments);
    // Refused here rather than by a window program that has no console left to say it in.
    if (command.action == CommandLine::Action::Windowed)
        command = check_window_arguments(arguments);
    if (command.action != CommandLine::Action::Windowed)
        return run_command_line(command, argc, argv, capture_with_toolkit);
    return start_window_program();
}
