#pragma once

#include <QImage>
#include <QList>
#include <QProcess>
#include <QString>

// An installed copy of the program, started on the test's X display and watched from outside
// with xwininfo and xprop, the way a desktop sees it.
class InstalledProgram
{
public:
    explicit InstalledProgram(const QString &executable);
    ~InstalledProgram();

    // Starts the program and waits until its frame ("Quendrix") is viewable. False if it
    // exits first or no frame appears; error() then says what happened.
    bool start();
    // Presses Escape (the program's quit key) and returns the exit code, or -1 if it
    // had to be killed.
    int quit();

    QString frame_window() const { return _frame_window; }
    // The class part of the frame's WM_CLASS (what a desktop entry's StartupWMClass names).
    QString window_class() const { return _window_class; }
    // The images of the frame's _NET_WM_ICON; empty if it isn't set within 5 s.
    QList<QImage> window_icons() const;
    QString error() const { return _error; }

private:
    bool _find_frame();
    QList<QImage> _read_window_icons() const;

    QString _executable;
    QProcess _process;
    QString _frame_window;
    QString _window_class;
    QString _error;
};
