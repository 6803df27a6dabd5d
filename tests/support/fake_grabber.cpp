/*
 * Keeps one answer function: a fixed result is wrapped in a lambda that ignores the box, and grab
 * notes the box before calling it.
 */
#include "fake_grabber.h"

#include <utility>

FakeGrabber::FakeGrabber(GrabResult result)
    : _answer([result = std::move(result)](const QRect &) { return result; })
{
}

FakeGrabber::FakeGrabber(Answer answer) : _answer(std::move(answer)) {}

GrabResult FakeGrabber::grab(const QRect &box)
{
    boxes.append(box);
    return _answer(box);
}
