#pragma once

#include <QElapsedTimer>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/screen_grabber.h"

// Passes every grab to the real grabber and notes when it came and how long it took.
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
        return result;
    }
    double called_ms = 0;
    double done_ms = 0;

private:
    std::unique_ptr<ScreenGrabber> _real;
    const QElapsedTimer *_clock;
};

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}
