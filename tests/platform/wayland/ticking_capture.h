#pragma once

#include <QString>

class CaptureFrame;

// One capture with the frame, timed, with a 100 ms timer ticking all the while: a program
// that freezes while it waits for the portal misses its ticks.
struct TickingCapture
{
    bool finished = false; // an outcome came within the time allowed
    bool saved = false;
    QString message;
    qint64 took_ms = 0;
    int ticks = 0;

    // Whether the timer ran on through the wait (a loaded machine may drop some ticks).
    bool kept_ticking() const { return ticks >= int(took_ms / 100) / 5; }
    QString ticks_text() const;
};

TickingCapture capture_ticking(CaptureFrame *frame, int timeout_ms);
