#pragma once

#include <QProcessEnvironment>
#include <QString>

// Win32 helpers of the console tests: a program run in a console of its own and read back from
// the console's screen, and one run as Explorer runs it, with no console and no standard
// streams, answered through its message box.

// What a console showed, and how its program ended.
struct ConsoleRun
{
    bool finished = false;
    int exit_code = -1;
    // The console's rows down to the cursor, each without its trailing blanks and ended by a
    // line end: what the program wrote, as the console took it.
    QString shown;
};

// Runs command_line (the whole of it, the program first) in folder, in a new console 300
// columns wide of which it has the standard streams, and reads the console back once it ended.
ConsoleRun run_in_new_console(const QString &command_line, const QString &folder,
                              const QProcessEnvironment &environment);

// How a program without a console ended, and the message box it showed on the way.
struct BoxRun
{
    bool finished = false;
    int exit_code = -1;
    bool box_shown = false;
    QString box_title;
    QString box_text;
};

// Runs command_line with no console to attach to and no standard streams; closes the first
// message box that the program shows (with its OK button) after reading it.
BoxRun run_without_console(const QString &command_line, const QProcessEnvironment &environment);

// Ends the process at once; false when it can't be opened.
bool end_process(qint64 id);
