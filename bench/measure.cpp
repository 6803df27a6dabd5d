/*
 * Reads the process's own CPU clock and its memory figures from /proc for the benchmarks.
 */
#include "bench/measure.h"

#include <QFile>

#include <malloc.h>
#include <time.h>

#include <algorithm>

double cpu_ms()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

qint64 status_kib(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // "VmHWM:   1234 kB" gives 1234: the name is cut off and the first word of the rest
        // converted.
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

void reset_peak_memory()
{
    // Free heap pages go back first, so the new peak starts lower; writing 5 to clear_refs then
    // resets VmHWM.
    malloc_trim(0);
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

double peak_added_mib(qint64 resident_at_reset_kib)
{
    return (status_kib("VmHWM:") - resident_at_reset_kib) / 1024.0;
}
