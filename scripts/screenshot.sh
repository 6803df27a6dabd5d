#!/usr/bin/env bash
# Starts the program on its own Xvfb with a fresh settings folder and saves a picture of the
# whole screen: scripts/screenshot.sh [program] [output.png]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-$here/build/quendrix}
output=${2:-$here/docs/screenshot.png}
mkdir -p "$(dirname "$output")"
export XVFB_SCREEN=${XVFB_SCREEN:-1600x900x24}
exec "$here/tests/run_with_xvfb.sh" bash -c '
    set -eu
    config=$(mktemp -d)
    trap "rm -rf $config" EXIT
    # A calm backdrop, so the frame and its almost transparent interior can be seen.
    convert -size 1600x900 gradient:"#3a4a5c"-"#8fa3b8" /tmp/quendrix-backdrop.$$.png
    display -window root /tmp/quendrix-backdrop.$$.png || true
    rm -f /tmp/quendrix-backdrop.$$.png
    XDG_CONFIG_HOME=$config QT_QPA_PLATFORM=xcb "$0" &
    pid=$!
    sleep 2
    import -window root "$1"
    kill $pid
    wait $pid || true
' "$program" "$output"
