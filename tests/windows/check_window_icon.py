#!/usr/bin/env python3
"""Starts the deployed quendrix.exe under wine and checks the icon that the desktop shows for
its frame: wine hands the window's icons to X11 as _NET_WM_ICON, and each of them must be the
image of that size in assets/Morvessa.ico. (wine answers WM_GETICON for another process's
window with nothing, so this is looked at from the X11 side.)

    check_window_icon.py DIST_DIR      (in the prefix and on the display of run_suite.sh)
"""
import os
import re
import subprocess
import sys
import time


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, timeout=60).stdout


def frame_window():
    """The X11 window of the frame, titled "Quendrix", or None."""
    tree = run("xwininfo", "-root", "-tree").decode("utf-8", "replace")
    for line in tree.splitlines():
        match = re.match(r'\s*(0x[0-9a-f]+) "Quendrix": ', line)
        if match:
            return match.group(1)
    return None


def shown_icons(window):
    """{(width, height): [ARGB values]} of the window's _NET_WM_ICON; empty while it has none,
    or when the window is gone (wine makes a new X11 window when the frame's style changes)."""
    result = subprocess.run(("xprop", "-id", window, "-notype", "32c", "_NET_WM_ICON"),
                            capture_output=True, timeout=60)
    text = result.stdout.decode()
    if result.returncode != 0 or "=" not in text:
        return {}
    values = [int(value) for value in text.split("=", 1)[1].replace(",", " ").split()]
    icons = {}
    while len(values) >= 2:
        width, height = values[0], values[1]
        icons[(width, height)] = values[2:2 + width * height]
        values = values[2 + width * height:]
    return icons


def file_icons(path):
    """{(width, height): [ARGB values]} of every image in the .ico file."""
    sizes = run("identify", "-format", "%w %h\n", path).decode().split("\n")
    icons = {}
    for index, size in enumerate(line for line in sizes if line):
        width, height = (int(value) for value in size.split())
        rgba = run("convert", f"{path}[{index}]", "-depth", "8", "rgba:-")
        icons[(width, height)] = [
            (rgba[i + 3] << 24) | (rgba[i] << 16) | (rgba[i + 1] << 8) | rgba[i + 2]
            for i in range(0, len(rgba), 4)]
    return icons


def difference(shown, wanted):
    """The largest channel difference; colours count where the file's pixel is opaque."""
    largest = 0
    for got, want in zip(shown, wanted):
        largest = max(largest, abs((got >> 24) - (want >> 24)))
        if want >> 24 == 255:
            for shift in (16, 8, 0):
                largest = max(largest, abs(((got >> shift) & 255) - ((want >> shift) & 255)))
    return largest


def main():
    dist = sys.argv[1]
    environment = dict(os.environ)
    environment.pop("WINEPATH", None)
    program = subprocess.Popen(["timeout", "120", "wine", os.path.join(dist, "quendrix.exe")],
                               env=environment, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        window = None
        icons = {}
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and not icons:
            window = frame_window()
            if window:
                icons = shown_icons(window)
            time.sleep(0.2)
        if not icons:
            print("the frame shows no icon" if window else "no frame appeared")
            return 1
        expected = file_icons(os.path.join(dist, "assets", "Morvessa.ico"))
        failures = 0
        for size, pixels in sorted(icons.items()):
            if size not in expected:
                print(f"{size[0]}x{size[1]} icon shown, but the file has no such image")
                failures += 1
                continue
            worst = difference(pixels, expected[size])
            print(f"{size[0]}x{size[1]}: largest difference {worst}")
            failures += worst > 2
        return 1 if failures else 0
    finally:
        program.terminate()
        program.wait(30)


if __name__ == "__main__":
    sys.exit(main())
