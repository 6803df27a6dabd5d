#!/usr/bin/python3
"""Start-up to the window mapped, for the program and for a bare Qt window of the same kind,
and how often each wakes up while nobody touches it.

    startup_and_idle.py <quendrix> <bare_window>

The map is seen as the X server's MapNotify on the root window, so nothing polls."""
import os
import select
import statistics
import subprocess
import sys
import tempfile
import time

from Xlib import X, display as xdisplay

RUNS = 7
IDLE_SECONDS = 5


def wait_for_map(display, title, start, timeout=15):
    """Seconds from start to the MapNotify of the top-level window called title."""
    deadline = start + timeout
    while time.monotonic() < deadline:
        if not display.pending_events():
            select.select([display.fileno()], [], [], 0.1)
            continue
        event = display.next_event()
        if event.type != X.MapNotify:
            continue
        seen = time.monotonic()
        try:
            name = event.window.get_wm_name()
        except Exception:  # the window may be gone already
            name = None
        if name == title:
            return seen - start
    return None


def start_and_map(command, title, env):
    display = xdisplay.Display()
    display.screen().root.change_attributes(event_mask=X.SubstructureNotifyMask)
    display.sync()
    start = time.monotonic()
    process = subprocess.Popen([command], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    elapsed = wait_for_map(display, title, start)
    display.close()
    return process, elapsed


def wakeups(pid):
    """Context switches of all threads, and CPU time in clock ticks."""
    switches = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/status") as status:
            for line in status:
                if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                    switches += int(line.split()[1])
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return switches, int(fields[11]) + int(fields[12])


def stop(process):
    process.terminate()
    try:
        process.wait(5)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def main():
    quendrix, bare = sys.argv[1], sys.argv[2]
    config = tempfile.TemporaryDirectory()
    env = dict(os.environ, QT_QPA_PLATFORM="xcb", XDG_CONFIG_HOME=config.name)
    programs = [("Quendrix", quendrix, "Quendrix"), ("bare Qt window", bare, "bare")]
    times = {name: [] for name, _, _ in programs}
    for _ in range(RUNS):
        for name, command, title in programs:  # interleaved: both see the same load
            process, elapsed = start_and_map(command, title, env)
            stop(process)
            if elapsed is not None:
                times[name].append(elapsed * 1000)
    print(f"\nStart-up to the window mapped (MapNotify), median of {RUNS}:")
    for name, _, _ in programs:
        values = times[name]
        print(f"  {name:15s} {statistics.median(values):7.1f} ms" if values
              else f"  {name:15s} never mapped")
    if times["Quendrix"] and times["bare Qt window"]:
        ratio = statistics.median(times["Quendrix"]) / statistics.median(times["bare Qt window"])
        print(f"  ratio           {ratio:7.2f}")

    ticks = os.sysconf("SC_CLK_TCK")
    print(f"\nIdle for {IDLE_SECONDS} s after start-up (all threads):")
    for name, command, title in programs:
        process, elapsed = start_and_map(command, title, env)
        time.sleep(1.0)  # let start-up work (settings write, first paints) finish
        switches, cpu = wakeups(process.pid)
        time.sleep(IDLE_SECONDS)
        switches_after, cpu_after = wakeups(process.pid)
        stop(process)
        print(f"  {name:15s} {(switches_after - switches) / IDLE_SECONDS:6.1f} wake-ups/s, "
              f"CPU {(cpu_after - cpu) * 1000 / ticks:5.0f} ms")


if __name__ == "__main__":
    main()
