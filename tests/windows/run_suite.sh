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

# shellcheck source=wine_session.sh
source "$here/wine_session.sh"
log_dir="$build_dir/wine-logs"
rm -rf "$log_dir"
mkdir -p "$log_dir"
trap wine_session_stop EXIT
wine_session_start "$log_dir" || exit 1
started=$(date +%s%N)
ctest --test-dir "$build_dir" --output-on-failure "$@"
status=$?
echo "wine prefix $wine_prefix_ms ms, tests $((($(date +%s%N) - started) / 1000000)) ms"
exit "$status"
