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

RUNS = 21
BAR_TITLE = "Quendrix 操作バー"
IDLE_SECONDS = 5


def window_name(display, window):
    try:
        name = window.get_full_property(display.intern_atom("_NET_WM_NAME"),
                                        display.intern_atom("UTF8_STRING"))
        return name.value.decode() if name else window.get_wm_name()
    except Exception:  # the window may be gone already
        return None


def wait_for_maps(display, titles, start, timeout=15, windows=None):
    """Seconds from start to the MapNotify of each top-level window called one of titles.
    A window manager maps its own frame on the root; the window itself tells its map to
    those who select its structure events, as soon as it is created. windows, if given,
    receives each seen window by title."""
    deadline = start + timeout
    seen = {}
    while time.monotonic() < deadline and len(seen) < len(titles):
        if not display.pending_events():
            select.select([display.fileno()], [], [], 0.1)
            continue
        event = display.next_event()
        if event.type == X.CreateNotify:
            try:
                event.window.change_attributes(event_mask=X.StructureNotifyMask)
            except Exception:
                pass
            continue
        if event.type != X.MapNotify:
            continue
        when = time.monotonic()
        name = window_name(display, event.window)
        if name in titles and name not in seen:
            seen[name] = when - start
            if windows is not None:
                windows[name] = event.window
    return seen


def watch_root():
    display = xdisplay.Display()
    display.screen().root.change_attributes(event_mask=X.SubstructureNotifyMask)
    display.sync()
    return display


def start_and_map(command, titles, env):
    display = watch_root()
    start = time.monotonic()
    process = subprocess.Popen([command], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    seen = wait_for_maps(display, titles, start)
    display.close()
    return process, seen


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
    # The windows watched: (label, program, window title).
    windows = [("frame", quendrix, "Quendrix"), ("bar", quendrix, BAR_TITLE),
               ("bare Qt window", bare, "bare")]
    programs = {quendrix: ["Quendrix", BAR_TITLE], bare: ["bare"]}
    times = {label: [] for label, _, _ in windows}
    for _ in range(RUNS):
        for command, titles in programs.items():  # interleaved: both see the same load
            process, seen = start_and_map(command, titles, env)
            stop(process)
            for label, program, title in windows:
                if program == command and title in seen:
                    times[label].append(seen[title] * 1000)
    print(f"\nStart-up to each window mapped (MapNotify on the root), median of {RUNS}:")
    bare_ms = statistics.median(times["bare Qt window"]) if times["bare Qt window"] else None
    for label, _, _ in windows:
        values = times[label]
        if not values:
            print(f"  {label:15s} never mapped")
            continue
        ratio = f"  {statistics.median(values) / bare_ms:5.2f} x bare" if bare_ms else ""
        print(f"  {label:15s} {statistics.median(values):7.1f} ms{ratio}")

    ticks = os.sysconf("SC_CLK_TCK")
    print(f"\nIdle for {IDLE_SECONDS} s after start-up (all threads):")
    for command, titles in programs.items():
        name = "Quendrix" if command == quendrix else "bare Qt window"
        process, seen = start_and_map(command, titles, env)
        time.sleep(1.0)  # let start-up work (settings write, first paints) finish
        switches, cpu = wakeups(process.pid)
        time.sleep(IDLE_SECONDS)
        switches_after, cpu_after = wakeups(process.pid)
        stop(process)
        print(f"  {name:15s} {(switches_after - switches) / IDLE_SECONDS:6.1f} wake-ups/s, "
              f"CPU {(cpu_after - cpu) * 1000 / ticks:5.0f} ms")


if __name__ == "__main__":
    main()
