#pragma once

#include <QSize>
#include <QString>

struct FolderFailure;
struct GrabFailure;
struct PngFailure;
struct SaveFailure;
struct SystemError;

// Every word the program says about a capture, in one place: the lower layers report causes,
// and these functions put them, and the capture's and the bar's messages, into the user's
// language. (The bar's labels and tool tips stay with its widgets.)
namespace messages {

// The outcome of a capture, as the bar shows it.
QString saved(const QString &file_name);
QString copied();
QString not_saved(const QString &why);
QString not_copied(const QString &why);

// Said after a success where the picture holds more pixels than the frame's size: the real
// size, so that nobody takes it for the size in the bar. Empty at scale 1.
QString device_size_note(QSize picture, qreal scale);

// The capture's own causes.
QString no_picture();
QString out_of_memory();
QString no_clipboard();
QString position_unknown(const QString &platform);

// The program could not load its windowed part (a library of its own on Linux); detail: the
// system's words.
QString window_library_missing(const QString &detail);

// The caption of the output folder's chooser.
QString folder_dialog_caption();

// A typed capture size outside the allowed range.
QString size_out_of_range();

// A lower layer's cause, in words.
QString reason(const GrabFailure &failure);
QString reason(const FolderFailure &failure);
QString reason(const SaveFailure &failure);
QString reason(const PngFailure &failure);
QString reason(const SystemError &error);

} // namespace messages
