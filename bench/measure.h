#pragma once

#include <QtGlobal>

#include <vector>

// Small measuring helpers of the benchmarks (Linux: they read /proc).

// CPU time of the whole process (every thread), which load from other programs hardly moves.
double cpu_ms();

double median(std::vector<double> values);

// A field of /proc/self/status in KiB ("VmRSS:", "VmHWM:"), -1 where it can't be read.
qint64 status_kib(const char *field);

// Starts a new peak of resident memory at the current size (after trimming the heap).
void reset_peak_memory();

// The peak resident memory since reset_peak_memory, less the resident memory at the reset, MiB.
double peak_added_mib(qint64 resident_at_reset_kib);
