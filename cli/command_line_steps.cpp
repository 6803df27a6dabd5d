/*
 * Keeps one optional moment for each step and prints the time between them at the end. Without a
 * readable start time from the environment, note(), follow_the_save() and report() do nothing.
 * follow_the_save() has to run before the save, whose step names it turns into Encoding and
 * Encoded.
 */
#include "command_line_steps.h"

#include <QByteArray>
#include <QtGlobal>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>

#include "save_steps.h"

namespace command_line_steps {

namespace {

using Clock = std::chrono::steady_clock;

// Done must stay the last enumerator, since it sizes the table that steps index.
constexpr size_t STEPS = size_t(Step::Done) + 1;

// The process's start on the steady clock, from the one who started it; none: not asked.
std::optional<Clock::time_point> started()
{
    // Read once, at the first call; an unset variable or text that is no number turns the notes
    // off for the whole run.
    static const std::optional<Clock::time_point> start = []() -> std::optional<Clock::time_point> {
        bool ok = false;
        const qint64 nanoseconds = qgetenv("QUENDRIX_STEP_TIMES").toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        return Clock::time_point(std::chrono::nanoseconds(nanoseconds));
    }();
    return start;
}

std::array<std::optional<Clock::time_point>, STEPS> &moments()
{
    static std::array<std::optional<Clock::time_point>, STEPS> noted;
    return noted;
}

double ms_between(std::optional<Clock::time_point> from, std::optional<Clock::time_point> to)
{
    // -1 marks a stretch with an end that was never noted, as after a failed grab.
    if (!from || !to)
        return -1;
    return std::chrono::duration<double, std::milli>(*to - *from).count();
}

std::optional<Clock::time_point> at(Step step)
{
    return moments()[size_t(step)];
}

// Only the first step name after the writing sets Encoded; later ones find it set and change
// nothing.
void save_step_seen(const char *step)
{
    // Whatever follows the writing (the claim of the name) ends the PNG.
    if (std::strcmp(step, "write the temporary file") == 0)
        note(Step::Encoding);
    else if (at(Step::Encoding) && !at(Step::Encoded))
        note(Step::Encoded);
}

} // namespace

void note(Step step)
{
    if (started())
        moments()[size_t(step)] = Clock::now();
}

void follow_the_save()
{
    if (started())
        set_save_step_observer(save_step_seen);
}

void report()
{
    if (!started())
        return;
    // Done is noted here, so report() belongs after all other work.
    note(Step::Done);
    // Between the grab and the PNG: the folder and the temporary file, counted as preparing.
    const double after_grab = ms_between(at(Step::Grabbed), at(Step::Encoding));
    // Prepare adds two stretches: 2.00 ms before the grab and 0.50 ms after it print as 2.50. A
    // missing second stretch is -1 and counts as 0.
    std::fprintf(stderr,
                 "quendrix steps (ms): start %.2f connect %.2f prepare %.2f grab %.2f encode %.2f "
                 "finish %.2f\n",
                 ms_between(started(), at(Step::Main)),
                 ms_between(at(Step::Main), at(Step::Connected)),
                 ms_between(at(Step::Connected), at(Step::Prepared)) + std::max(0.0, after_grab),
                 ms_between(at(Step::GrabStarted), at(Step::Grabbed)),
                 ms_between(at(Step::Encoding), at(Step::Encoded)),
                 ms_between(at(Step::Encoded), at(Step::Done)));
}

} // namespace command_line_steps
