/*
 * Text is offered to the console call first and goes through C stdio as UTF-8 when that returns
 * false; print_or_show checks the stream beforehand and otherwise opens a message box.
 */
#include "console_output.h"

#include <cstdio>

#include "app_constants.h"
#include "win32_layer.h"

namespace console_output {

namespace {

win32::StandardStream standard(Stream stream)
{
    return stream == Stream::Output ? win32::StandardStream::Output : win32::StandardStream::Error;
}

const char16_t *units(const QString &text)
{
    // The pointer borrows text's own buffer, so text must stay alive and unchanged while it is
    // used.
    return reinterpret_cast<const char16_t *>(text.utf16());
}

} // namespace

void print(Stream stream, const QString &text)
{
    if (win32::write_console(standard(stream), units(text), std::size_t(text.size())))
        return;
    std::FILE *file = stream == Stream::Output ? stdout : stderr;
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), file);
    // Without this, piped text could wait in stdio's buffer.
    std::fflush(file);
}

void print_or_show(Stream stream, const QString &text)
{
    if (win32::stream_is_open(standard(stream))) {
        print(stream, text);
        return;
    }
    // A box has no use for the line end a terminal wants.
    QString shown = text;
    // Strips every trailing newline: "a\n\n" is shown as "a".
    while (shown.endsWith(QLatin1Char('\n')))
        shown.chop(1);
    const QString title = QString::fromLatin1(APP_NAME);
    win32::show_message_box(units(title), units(shown), stream == Stream::Error);
}

} // namespace console_output
