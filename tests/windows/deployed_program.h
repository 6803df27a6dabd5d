#pragma once

#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class QScreen;

#include "win32_test_support.h"

// The frame ("Quendrix") and the bar of a running program, once both are shown.
bool find_program_windows(qint64 process_id, TopWindow *frame, TopWindow *bar);

// The deployed program (build-windows/dist) in a folder of its own, run as a user runs it: a
// bare search path, so that every DLL must come from that folder.
class DeployedProgram
{
public:
    // Copies dist; a text saying what is wrong, or an empty one.
    QString prepare(const QString &dist);
    QString folder() const;
    QString program() const { return _program; }
    bool start(QProcess *process) const;
    // What it runs with: the system folders alone on the search path.
    static QProcessEnvironment environment();
    // Starts it and waits until its frame and bar are shown.
    bool start_shown(QProcess *process, TopWindow *frame, TopWindow *bar) const;

private:
    QTemporaryDir _install;
    QString _program;
};

// The program's store under HKEY_CURRENT_USER.
QString program_store_key();

// The first-run output folder, and the PNG files in it.
QString screenshots_folder();
QStringList saved_files();

// The screen that holds the larger part of frame, the first on a tie (as the program picks the
// bar's screen), in this process's list of screens.
const QScreen *screen_of_frame(const QRect &frame);

// The bar's place by the placement rules, for a bar of bar_size next to frame.
QPoint expected_bar_position(const QRect &frame, QSize bar_size, const QRect &area);

// Keeps a picture of the screen in folder (the build tree's wine-logs) for a look afterwards.
void keep_picture(const QImage &image, const QString &folder, const QString &name);

// The first pixel of a frame's 3-pixel ring (on_screen is the frame's outer box) that is not
// the border red, or of the interior's corners that is, as a text; empty when the ring is exact.
QString ring_fault(const QImage &on_screen);
