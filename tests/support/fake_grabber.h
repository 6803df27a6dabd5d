#pragma once

#include <QList>
#include <QRect>

#include <functional>

#include "screen_grabber.h"

// A grabber under the test's control: answers every grab with a fixed result or through a
// function, and notes the boxes it was asked for.
class FakeGrabber : public ScreenGrabber
{
public:
    using Answer = std::function<GrabResult(const QRect &box)>;

    explicit FakeGrabber(GrabResult result);
    explicit FakeGrabber(Answer answer);

    GrabResult grab(const QRect &box) override;
    bool repeats_cheaply() const override { return cheap_repeats; }

    QList<QRect> boxes;
    // Whether it passes for a grabber that a capture may ask again and again.
    bool cheap_repeats = false;

private:
    Answer _answer;
};
