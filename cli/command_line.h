#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

// The program's own options, for a capture from the command line without any window. Every
// other command line goes to Qt untouched and starts the windowed program.
struct CommandLine
{
    enum class Action { Windowed, Help, Version, Capture, Malformed };

    Action action = Action::Windowed;
    QRect box;      // for Capture, in desktop device pixels
    QString output; // for Capture: empty for the stored output folder, "-" for standard output
    QString error;  // for Malformed: what is wrong, one line
    bool toolkit_options = false; // Qt's own options (-platform, -display, ...) given
};

// Reads arguments (the program name first, as in argv). Only a command line that names one of
// the program's options (--capture, --output, --help, --version) leaves Windowed; the
// toolkit's own options (-platform, -display, ...) are accepted beside them.
CommandLine parse_command_line(const QStringList &arguments);

// What Qt left of the command line once it took its own options (the program name
// first): the windowed program has no options or arguments of its own, so anything left is
// Malformed, and a mistyped option never starts the window silently.
CommandLine check_leftover_arguments(const QStringList &arguments);

// For quendrix.com, which hands a windowed command line on to quendrix.exe: the check above,
// made before Qt exists, of what is left once Qt's own options (and their
// values) are taken off as Qt takes them.
CommandLine check_window_arguments(const QStringList &arguments);

// "/?", Windows' way to ask any program for its help, as --help; parse_command_line reads
// command lines so on Windows, and nowhere else.
QStringList with_slash_question_mark_as_help(QStringList arguments);

// argv as text, before the application object exists (which may read it better, on Windows).
QStringList command_line_arguments(int argc, char **argv);

// The short usage text, shown after a malformed command line.
QString command_line_usage();

// The whole help, for --help.
QString command_line_help();
