#!/usr/bin/env bash
# Cross-builds the Win32 layer and its tests with mingw-w64 and runs them under wine, on an
# Xvfb of its own (wine creates no window without a display) and in a fresh wine prefix.
#   run_wine_tests.sh BUILD_DIR   (the objects, the .exe and the logs go there)
# Passes when the program exits with 0 and its closing line says "N passed, 0 failed".
# wine's stderr carries harmless noise: shown on a failure, never judged.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
[ -n "${1:-}" ] || { echo "usage: $0 BUILD_DIR" >&2; exit 2; }
mkdir -p "$1"
build_dir=$(cd "$1" && pwd)
cxx=${MINGW_CXX:-x86_64-w64-mingw32-g++}

if [ "${2:-}" = "--under-display" ]; then
    # Second stage, on the private display: one wine prefix, removed afterwards.
    # shellcheck source=../windows/wine_prefix.sh
    source "$source_dir/tests/windows/wine_prefix.sh"
    trap wine_prefix_remove EXIT
    wine_prefix_create "$build_dir" || { echo "no wine prefix could be made"; exit 1; }
    prefix_ready=$(date +%s%N)
    timeout 120 wine "$build_dir/tst_win32_layer.exe" >"$build_dir/output.txt" \
        2>"$build_dir/wine-stderr.txt"
    status=$?
    finished=$(date +%s%N)
    cat "$build_dir/output.txt"
    echo "wine prefix $wine_prefix_ms ms, tests $(((finished - prefix_ready) / 1000000)) ms"
    last=$(tail -n 1 "$build_dir/output.txt" | tr -d '\r')
    if [ "$status" -ne 0 ] || ! [[ "$last" =~ ^[1-9][0-9]*\ passed,\ 0\ failed$ ]]; then
        echo "wine test program failed (exit code $status); its stderr:"
        tail -n 40 "$build_dir/wine-stderr.txt"
        exit 1
    fi
    exit 0
fi

for tool in "$cxx" wine wineserver Xvfb; do
    command -v "$tool" >/dev/null 2>&1 ||
        { echo "$tool is missing: run scripts/install-deps.sh test"; exit 1; }
done

sources=(platform/windows/win32_layer_windows.cpp platform/edges.cpp tests/win32/check.cpp
    tests/win32/test_window.cpp tests/win32/tst_process.cpp tests/win32/tst_windows.cpp
    tests/win32/tst_grab.cpp)
objects=()
pids=()
for source in "${sources[@]}"; do
    object="$build_dir/$(basename "$source" .cpp).o"
    objects+=("$object")
    "$cxx" -std=c++20 -Wall -Wextra -Werror -O1 -DUNICODE -D_UNICODE -I"$source_dir" -I"$source_dir/platform" \
        -I"$here" -c "$source_dir/$source" -o "$object" &
    pids+=($!)
done
for pid in "${pids[@]}"; do
    wait "$pid" || { echo "cross-compiling the Win32 layer tests failed"; exit 1; }
done
# A static runtime: wine then needs no mingw DLL (a missing one fails with 53 and no message).
"$cxx" -static -static-libgcc -static-libstdc++ "${objects[@]}" -o "$build_dir/tst_win32_layer.exe" \
    -lgdi32 -luser32 -lole32 || { echo "linking the Win32 layer tests failed"; exit 1; }

# 24-bit colour, so that the pattern comes back from the screen to the bit.
XVFB_SCREEN=1920x1080x24 exec "$source_dir/tests/run_with_xvfb.sh" "$0" "$build_dir" --under-display
