/*
 * Runs one capture while a timer counts on the same event loop, so that a blocked loop shows up as
 * missing ticks.
 */
#include "ticking_capture.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>

#include "capture_frame.h"

QString TickingCapture::ticks_text() const
{
    return QStringLiteral("%1 ticks in %2 ms").arg(ticks).arg(took_ms);
}

TickingCapture capture_ticking(CaptureFrame *frame, int timeout_ms)
{
    TickingCapture result;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&result] { ++result.ticks; });
    QSignalSpy finished(frame, &CaptureFrame::capture_finished);
    QElapsedTimer elapsed;
    elapsed.start();
    ticker.start(100);
    frame->capture();
    // This wait runs the event loop that delivers the ticks; on a timeout, saved and message keep
    // their defaults.
    result.finished = finished.wait(timeout_ms);
    result.took_ms = elapsed.elapsed();
    if (result.finished) {
        result.saved = finished.at(0).at(0).toBool();
        result.message = finished.at(0).at(1).toString();
    }
    return result;
}
