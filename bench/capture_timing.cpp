/*
 * Measures a capture from outside the frame by listening at two points: a wrapper around the
 * screen grabber, and an event filter that sees the frame come back. Both read one clock, started
 * just before the trigger, and the durations are differences of those readings. A new frame and
 * temporary folder are made for each measurement, so runs don't build on each other; the table
 * function repeats the measurement and prints medians.
 */
#include "capture_timing.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "app_constants.h"
#include "capture_frame.h"
#include "screen_grabber.h"

namespace {

// Passes every grab to the real grabber and notes when the first and the last came, how long
// they took and how many there were.
class TimingGrabber : public ScreenGrabber
{
public:
    TimingGrabber(std::unique_ptr<ScreenGrabber> real, const QElapsedTimer *clock)
        : _real(std::move(real)), _clock(clock)
    {
    }
    GrabResult grab(const QRect &box) override
    {
        called_ms = _clock->nsecsElapsed() / 1e6;
        GrabResult result = _real->grab(box);
        done_ms = _clock->nsecsElapsed() / 1e6;
        // called_ms and done_ms are overwritten by each grab and end up holding the last one; the
        // first_ pair is kept when the count is still 0, which is why time_capture resets it.
        if (grabs++ == 0) {
            first_called_ms = called_ms;
            first_done_ms = done_ms;
        }
        return result;
    }
    bool repeats_cheaply() const override { return _real->repeats_cheaply(); }
    double called_ms = 0;
    double done_ms = 0;
    double first_called_ms = 0;
    double first_done_ms = 0;
    int grabs = 0;

private:
    std::unique_ptr<ScreenGrabber> _real;
    const QElapsedTimer *_clock;
};

// Notes when the frame is shown again: the frame saves before it shows itself, so that moment is
// the file's.
class ShowWatch : public QObject
{
public:
    explicit ShowWatch(const QElapsedTimer *clock) : _clock(clock) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The clock is invalid until the timed capture starts, and shown_ms is negative until the
        // first show after that, so earlier and later shows leave the figure alone.
        if (event->type() == QEvent::Show && _clock->isValid() && shown_ms < 0)
            shown_ms = _clock->nsecsElapsed() / 1e6;
        return QObject::eventFilter(watched, event);
    }
    double shown_ms = -1;

private:
    const QElapsedTimer *_clock;
};

} // namespace

std::optional<CaptureTiming> time_capture(QSize size,
                                          const std::function<bool(CaptureFrame &)> &place,
                                          const GrabberMaker &make_grabber, int earlier)
{
    QTemporaryDir out;
    CaptureFrame frame;
    frame.set_output_folder(out.path());
    QElapsedTimer clock;
    auto timing = std::make_unique<TimingGrabber>(make_grabber(), &clock);
    // The frame takes over the grabber below; this plain pointer is kept to fetch the readings
    // afterwards, while the frame is still alive.
    TimingGrabber *grabber = timing.get();
    frame.set_screen_grabber(std::move(timing));
    frame.set_capture_size(size.width(), size.height(), QStringLiteral("custom"));
    frame.show();
    if (!QTest::qWaitForWindowExposed(&frame) || !place(frame)) {
        std::fprintf(stderr, "the frame did not show where it should\n");
        return std::nullopt;
    }
    // Long enough for a compositor's fade-in to end.
    QTest::qWait(500);
    for (int capture = 0; capture < earlier; ++capture) {
        QSignalSpy finished(&frame, &CaptureFrame::capture_finished);
        frame.capture();
        if (!finished.wait(20000)) {
            std::fprintf(stderr, "an earlier capture did not finish\n");
            return std::nullopt;
        }
        QTest::qWait(500);
    }
    grabber->grabs = 0;

    ShowWatch shown(&clock);
    frame.installEventFilter(&shown);
    // The spy has to exist before capture() so that the signal can't be missed.
    QSignalSpy finished(&frame, &CaptureFrame::capture_finished);
    clock.start();
    frame.capture();
    if (!finished.wait(20000) || !finished.at(0).at(0).toBool()) {
        std::fprintf(stderr, "capture failed: %s\n",
                     finished.isEmpty() ? "timeout" : qPrintable(finished.at(0).at(1).toString()));
        return std::nullopt;
    }
    CaptureTiming result;
    // With a first grab from 150 to 160 ms, the last from 210 to 220 and the show at 300, before
    // is 150, grab 10, settle 60 and after 80; a single grab gives a settle of 0.
    result.total_ms = shown.shown_ms;
    result.before_grab_ms = grabber->first_called_ms;
    result.grab_ms = grabber->done_ms - grabber->called_ms;
    result.after_grab_ms = result.total_ms - grabber->done_ms;
    result.grabs = grabber->grabs;
    result.settle_ms = grabber->done_ms - grabber->first_done_ms;
    const QFileInfoList files = QDir(out.path()).entryInfoList(QDir::Files);
    result.bytes = files.isEmpty() ? -1 : files.first().size();
    return result;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // For an even count this is the upper of the middle two: 1, 2, 3, 4 gives 3. An empty list
    // gives 0.
    return values.empty() ? 0 : values[values.size() / 2];
}

void print_capture_header()
{
    std::printf("%-11s %10s %10s %10s %10s %6s %10s %12s\n", "size", "trigger", "minus 140", "grab",
                "after grab", "grabs", "settle", "file bytes");
}

bool print_capture_medians(QSize size, int runs, const std::function<bool(CaptureFrame &)> &place,
                           const GrabberMaker &make_grabber)
{
    std::vector<double> totals, grabs, afters, counts, settles;
    long long bytes = 0;
    // The first failed run ends the function with no row printed; the byte count shown is the last
    // run's, not a median.
    for (int run = 0; run < runs; ++run) {
        const auto timing = time_capture(size, place, make_grabber);
        if (!timing)
            return false;
        totals.push_back(timing->total_ms);
        grabs.push_back(timing->grab_ms);
        afters.push_back(timing->after_grab_ms);
        counts.push_back(timing->grabs);
        settles.push_back(timing->settle_ms);
        bytes = timing->bytes;
    }
    const double total = median(totals);
    std::printf("%4dx%-6d %10.1f %10.1f %10.1f %10.1f %6.0f %10.1f %12lld\n", size.width(),
                size.height(), total, total - CAPTURE_DELAY_MS, median(grabs), median(afters),
                median(counts), median(settles), bytes);
    return true;
}
