#!/usr/bin/env bash
# The capture's times on a headless GNOME session of the tests' kind, medians of 9: the frame
# from the trigger to the PNG through GNOME's portal, the command line's capture of the same
# 1280 x 720 box, and gnome-screenshot -f of the whole screen, on a 1920 x 1080 output.
#   bench/gnome_bench.sh <build>
set -eu
build=$(realpath "${1:-build}")
here=$(dirname "$(realpath "$0")")
cmake --build "$build" --target portal_latency quendrix -j "$(nproc)" >/dev/null
GNOME_OUTPUT=1920x1080 "$here/../tests/platform/gnome/run_with_gnome.sh" \
    "$build/bench/portal_latency"
