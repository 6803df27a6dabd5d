#!/usr/bin/python3
"""Start-up and Escape at the largest frame against the first-run size: from the program's
start to both windows mapped, and from an Escape typed the moment both are there and the
frame has the focus to the frame's unmap (the program quitting).

    huge_frame.py <quendrix>

A 16384 x 16384 frame is a window of 16390 x 16390 pixels, of which a screen shows a corner."""
import os
import statistics
import subprocess
import sys
import tempfile
import time

from Xlib import X, XK
from Xlib.ext import xtest

from startup_and_idle import BAR_TITLE, stop, wait_for_maps, watch_root

RUNS = int(os.environ.get("HUGE_FRAME_RUNS", "9"))
SIZES = [(1000, 600), (8192, 8192), (16384, 16384)]
TITLES = ["Quendrix", BAR_TITLE]


def wait_for_unmap(display, window, timeout=10):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        event = display.next_event() if display.pending_events() else None
        if event is None:
            time.sleep(0.001)
            continue
        if event.type in (X.UnmapNotify, X.DestroyNotify) and event.window.id == window.id:
            return time.monotonic()
    return None


def wait_for_focus(display, window, timeout=5):
    """Whether window gets the keyboard focus, which it asks for as it shows."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if display.get_input_focus().focus == window:
            return True
        time.sleep(0.001)
    return False


def one_run(quendrix, size):
    """Milliseconds to both windows mapped and from the Escape to the frame's unmap."""
    config = tempfile.TemporaryDirectory()
    os.makedirs(os.path.join(config.name, "Morvessa"))
    with open(os.path.join(config.name, "Morvessa", "Quendrix.conf"), "w") as store:
        # The first-run place for the first-run size; the desktop's corner for the others.
        place = (40, 40) if size == SIZES[0] else (0, 0)
        store.write(f"[General]\nwidth={size[0]}\nheight={size[1]}\n"
                    f"x={place[0]}\ny={place[1]}\nsizeMode=custom\n")
    env = dict(os.environ, QT_QPA_PLATFORM="xcb", XDG_CONFIG_HOME=config.name)
    display = watch_root()
    start = time.monotonic()
    process = subprocess.Popen([quendrix], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    windows = {}
    seen = wait_for_maps(display, TITLES, start, windows=windows)
    answered = None
    if len(seen) == len(TITLES) and wait_for_focus(display, windows["Quendrix"]):
        escape = display.keysym_to_keycode(XK.string_to_keysym("Escape"))
        xtest.fake_input(display, X.KeyPress, escape)
        xtest.fake_input(display, X.KeyRelease, escape)
        display.sync()
        typed = time.monotonic()
        unmapped = wait_for_unmap(display, windows["Quendrix"])
        answered = (unmapped - typed) * 1000 if unmapped else None
    display.close()
    stop(process)
    startup = max(seen.values()) * 1000 if len(seen) == len(TITLES) else None
    return startup, answered


def main():
    quendrix = sys.argv[1]
    print(f"\nLargest frame, median of {RUNS} (both windows mapped; Escape typed then, "
          "to the frame's unmap):")
    first = None
    for size in SIZES:
        startups, escapes = [], []
        for _ in range(RUNS):
            startup, escape = one_run(quendrix, size)
            if startup is not None:
                startups.append(startup)
            if escape is not None:
                escapes.append(escape)
        if not startups or not escapes:
            print(f"  {size[0]:5d} x {size[1]:<5d} never came up or never quit")
            continue
        startup = statistics.median(startups)
        first = first or startup
        print(f"  {size[0]:5d} x {size[1]:<5d} start-up {startup:7.1f} ms "
              f"({startup / first:4.2f} x the first-run size), "
              f"Escape {statistics.median(escapes):6.1f} ms (slowest {max(escapes):6.1f})")


if __name__ == "__main__":
    main()
