#!/usr/bin/env bash
# Runs the cross-built test suite of a Windows build tree under wine: one private Xvfb, one
# fresh wine prefix (tests/windows/wine_prefix.sh), then CTest in that tree, whose emulator
# runs each test program under wine there.
#   tests/windows/run_suite.sh WINDOWS_BUILD_DIR [ctest arguments...]
set -u
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
[ -n "${1:-}" ] || { echo "usage: $0 WINDOWS_BUILD_DIR [ctest arguments...]" >&2; exit 2; }
build_dir=$(cd "$1" && pwd) || exit 2
shift

if [ "${QUENDRIX_UNDER_DISPLAY:-}" != 1 ]; then
    for tool in wine wineserver Xvfb ctest; do
        command -v "$tool" >/dev/null 2>&1 ||
            { echo "$tool is missing: run scripts/install-deps.sh test"; exit 1; }
    done
    # 24-bit colour, so that patterns come back from the screen to the bit.
    QUENDRIX_UNDER_DISPLAY=1 XVFB_SCREEN=1920x1080x24 \
        exec "$source_dir/tests/run_with_xvfb.sh" "$0" "$build_dir" "$@"
fi

# shellcheck source=wine_prefix.sh
source "$here/wine_prefix.sh"
log_dir="$build_dir/wine-logs"
rm -rf "$log_dir"
mkdir -p "$log_dir"
# A window manager: without one, wine waits two seconds at every hide of a window it counts
# as managed (the frame with its taskbar button), for a state change that never comes.
window_manager=""
stop() {
    wine_prefix_remove
    [ -z "$window_manager" ] || { kill "$window_manager" 2>/dev/null; wait "$window_manager" 2>/dev/null; }
}
trap stop EXIT
wine_prefix_create "$log_dir" || { echo "no wine prefix could be made"; exit 1; }
# Started after the prefix, so that it too has the run's own HOME.
openbox --sm-disable >"$log_dir/openbox.log" 2>&1 &
window_manager=$!
for _ in $(seq 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done
# Qt Test logs to the debugger, not to stdout, unless this is set; wine passes no QT_* variable
# from the Unix side, but it does take the user's environment from the registry.
timeout 60 wine reg add 'HKCU\Environment' /v QT_FORCE_STDERR_LOGGING /t REG_SZ /d 1 /f \
    >/dev/null 2>&1 || { echo "could not set the tests' environment in the registry"; exit 1; }
started=$(date +%s%N)
ctest --test-dir "$build_dir" --output-on-failure "$@"
status=$?
echo "wine prefix $wine_prefix_ms ms, tests $((($(date +%s%N) - started) / 1000000)) ms"
exit "$status"
