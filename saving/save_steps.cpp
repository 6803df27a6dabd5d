/*
 * Hands step names to one replaceable, process-wide callback.
 */
#include "save_steps.h"

#include <atomic>

namespace {

std::atomic<SaveStepObserver> observer{nullptr};

} // namespace

void set_save_step_observer(SaveStepObserver new_observer)
{
    observer.store(new_observer);
}

void save_step(const char *step)
{
    // One load, so the pointer tested is the one called.
    if (const SaveStepObserver current = observer.load())
        current(step);
}
