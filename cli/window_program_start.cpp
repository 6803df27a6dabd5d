/*
 * Launches the window program and turns the outcome into an exit status, printing the system's
 * reason when the launch fails.
 */
#include "window_program_start.h"

#include "console_output.h"
#include "file_claim.h"
#include "messages.h"
#include "win32_layer.h"

int start_window_program()
{
    constexpr const wchar_t *WINDOW_PROGRAM = L"quendrix.exe";
    win32::SystemError refusal;
    if (win32::start_program_beside(WINDOW_PROGRAM, &refusal))
        return 0;
    const SystemError error{qint64(refusal.code), QString::fromStdString(refusal.text)};
    // Uses print, not print_or_show, so a failed launch opens no message box here.
    console_output::print(
        console_output::Stream::Error,
        QStringLiteral("quendrix: %1 could not be started: %2\n")
            .arg(QString::fromWCharArray(WINDOW_PROGRAM), messages::reason(error)));
    return 1;
}
