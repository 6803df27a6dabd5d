#pragma once

#include <QObject>

#include <functional>

// Calls call once, on context's thread, ms milliseconds from now on the monotonic clock: never
// sooner, and as close after as the system allows. Qt's precise timers wake the GLib event loop
// in whole milliseconds, up to one late; on Linux this wakes on a kernel timer of its own, a
// little early, and spins the rest. Not called once context is gone. Each platform's file
// defines it.
void exact_single_shot(int ms, QObject *context, std::function<void()> call);
