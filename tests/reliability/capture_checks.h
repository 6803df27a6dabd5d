#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

// Checks on what captures leave in a folder, shared by the reliability tests.

// Every entry below folder (hidden ones too, recursively), relative to it, sorted.
QStringList all_entries(const QString &folder);

// Regular files below folder, relative to it: what a failed capture must not add to.
QStringList all_files(const QString &folder);

// What a folder of captures holds, by kind of entry.
struct CaptureListing
{
    QStringList finals;   // files under a final, visible name
    QStringList partials; // hidden temporary files
    QStringList others;   // anything else, below the folder too
};
CaptureListing list_captures(const QString &folder);

// Removes everything in folder, leaving it empty.
void empty_folder(const QString &folder);

// Empty when path is a whole PNG of the given size: the header reads and the file ends with the
// IEND chunk, which an encoder writes last. Otherwise what is wrong.
QString png_problem(const QString &path, QSize expected_size);

// Restarts the peak (VmHWM) at the current resident size; false where the kernel can't.
bool reset_peak_memory();
