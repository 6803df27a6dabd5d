#include "command_line_capture.h"
#include "command_line_steps.h"
#include "startup.h"
#include "window_module.h"

int main(int argc, char *argv[])
{
    command_line_steps::note(command_line_steps::Step::Main);
    // Before anything opens a file: a closed standard output must not become, say, the display
    // connection, which a PNG for standard output would then be written into.
    prepare_standard_streams();
    // All of these must run before the application object exists.
    choose_platform();
    disable_toolkit_scaling();
    enable_per_monitor_dpi_awareness();

    // Only a command line naming the program's own options captures without a window.
    if (const CommandLine command = parse_command_line(command_line_arguments(argc, argv));
        command.action != CommandLine::Action::Windowed)
        return run_command_line(command, argc, argv, capture_through_window_module);
    return run_window(argc, argv);
}
