#!/usr/bin/env bash
# Runs one command on a fresh Xvfb of its own: a free display picked by the server itself,
# stopped by process id afterwards, whatever the command's outcome, with a temporary folder of
# its own.
#   XVFB_SCREEN    screen geometry, default 1920x1080x24
#   XVFB_SETUP     a command run once the server is up (e.g. xrandr --setmonitor ...)
#   XVFB_ARGS      extra server arguments (e.g. -dpi 192)
set -u
screen=${XVFB_SCREEN:-1920x1080x24}
fifo_dir=$(mktemp -d)
mkfifo "$fifo_dir/fd"
# -noreset: without it the server resets when its last client leaves and later grabs are black.
# shellcheck disable=SC2086
Xvfb -displayfd 3 -screen 0 "$screen" -noreset -nolisten tcp ${XVFB_ARGS:-} 3>"$fifo_dir/fd" \
    >/dev/null 2>"$fifo_dir/log" &
xvfb_pid=$!
display=""
read -r -t 20 display <"$fifo_dir/fd"
cleanup() {
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
    rm -rf "$fifo_dir"
}
trap cleanup EXIT
if [ -z "$display" ]; then
    echo "Xvfb did not start:" >&2
    cat "$fifo_dir/log" >&2
    exit 1
fi
export DISPLAY=":$display"
# A temporary folder of the run's own, gone with it: a killed program or test leaves its
# lock, socket and temporary folders there, not in the machine's.
export TMPDIR="$fifo_dir/tmp"
mkdir "$TMPDIR"
unset WAYLAND_DISPLAY XDG_SESSION_TYPE
if [ -n "${XVFB_SETUP:-}" ]; then
    bash -c "$XVFB_SETUP" || { echo "XVFB_SETUP failed" >&2; exit 1; }
fi
"$@"
