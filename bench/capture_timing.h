#pragma once

#include <QSize>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CaptureFrame;
class ScreenGrabber;

// Makes the grabber a frame captures with (the program's own choice: create_screen_grabber).
using GrabberMaker = std::function<std::unique_ptr<ScreenGrabber>()>;

// One capture through the real frame and the platform's grabber, from the trigger to the file
// written (the frame shows itself again right after), with the (last) grab apart; under a
// compositor the grabs until the screen was still, and the time they added after the first.
struct CaptureTiming
{
    double total_ms = 0;
    double before_grab_ms = 0; // the trigger to the (first) grab: hiding, and the wait
    double grab_ms = 0;
    double after_grab_ms = 0;
    int grabs = 0;
    double settle_ms = 0;
    long long bytes = 0;
};

// Shows a frame of the given capture size, lets place put it where it belongs (false: give
// up), captures once and times it; after earlier captures of the same frame where asked, as the
// user's later captures are. nullopt, with the reason printed, when anything failed.
std::optional<CaptureTiming> time_capture(QSize size,
                                          const std::function<bool(CaptureFrame &)> &place,
                                          const GrabberMaker &make_grabber, int earlier = 0);

double median(std::vector<double> values);

// Runs time_capture runs times and prints the medians as one table row; false on a failure.
bool print_capture_medians(QSize size, int runs, const std::function<bool(CaptureFrame &)> &place,
                           const GrabberMaker &make_grabber);

// The header of the rows print_capture_medians prints.
void print_capture_header();
