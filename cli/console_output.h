#pragma once

#include <QString>

// The command line's text output, written as the place it goes to expects it.
namespace console_output {

enum class Stream { Output, Error };

// Writes text to standard output or standard error: to a console on Windows through the
// console's own call, which keeps every character; to a pipe or a file, and everywhere off
// Windows, as UTF-8.
void print(Stream stream, const QString &text);

// The same, but where the stream leads nowhere (a Windows program started from Explorer or a
// shortcut) shows text in a message box, an error's when stream is Error, and waits until it
// is closed. Off Windows a stream always leads somewhere.
void print_or_show(Stream stream, const QString &text);

} // namespace console_output
