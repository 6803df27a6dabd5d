#!/usr/bin/env bash
# Runs the benchmarks on the current X display (make bench gives it an Xvfb of its own): the
# capture path and the command line against scrot, the frame's capture against scrot, then
# start-up and idle wake-ups of the program against a bare Qt window, then start-up and Escape
# at the largest frame, bare, under openbox, and under openbox with a compositor.
#   bench/run_bench.sh <build>/bench/quendrix_bench
set -eu
bench=$(realpath "$1")
bench_dir=$(dirname "$bench")
here=$(dirname "$(realpath "$0")")
export QT_QPA_PLATFORM=xcb
"$bench" --settings
# The frame's capture, trigger to file, against scrot (built where the tests are).
if [ -x "$bench_dir/capture_latency" ]; then
    "$bench_dir/capture_latency"
fi
# Debian's python3, which has python3-xlib (another python3 may come first in PATH).
/usr/bin/python3 "$here/startup_and_idle.py" "$bench_dir/../quendrix" "$bench_dir/quendrix_bare_window"
/usr/bin/python3 "$here/huge_frame.py" "$bench_dir/../quendrix"
if command -v openbox >/dev/null 2>&1; then
    openbox --sm-disable >/dev/null 2>&1 &
    window_manager=$!
    trap 'kill "$window_manager" 2>/dev/null' EXIT
    sleep 1
    echo "Under openbox:"
    /usr/bin/python3 "$here/huge_frame.py" "$bench_dir/../quendrix"
    if command -v xcompmgr >/dev/null 2>&1; then
        xcompmgr >/dev/null 2>&1 &
        compositor=$!
        trap 'kill "$compositor" "$window_manager" 2>/dev/null' EXIT
        sleep 1
        echo "Under openbox and xcompmgr:"
        /usr/bin/python3 "$here/huge_frame.py" "$bench_dir/../quendrix"
    fi
fi
