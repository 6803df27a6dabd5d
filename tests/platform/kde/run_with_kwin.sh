#!/usr/bin/env bash
# Runs one command inside a headless KDE Plasma session of its own: KWin on its virtual back
# end with XWayland, and a private D-Bus session bus that starts no service (no portal). The
# session's data folder holds a desktop entry that lets each program named in KWIN_ALLOWED
# (absolute paths, separated by colons) take KWin's screenshots; the command itself is always
# one of them. Everything is stopped by process id afterwards, whatever the command's outcome.
# The command sees WAYLAND_DISPLAY, DISPLAY (XWayland), DBUS_SESSION_BUS_ADDRESS,
# XDG_RUNTIME_DIR, XDG_DATA_HOME and the KDE session's variables.
#   KWIN_OUTPUT   output size, default 1280x720
#   KWIN_SCALE    output scale, default 1
set -u
. "$(dirname "$0")/../session.sh"
output=${KWIN_OUTPUT:-1280x720}
scale=${KWIN_SCALE:-1}
kwin=$(command -v kwin_wayland) || { echo "run_with_kwin: kwin_wayland is not installed" >&2; exit 1; }

work=$(mktemp -d)
pids=()
cleanup() {
    stop_started
    # The command KWin started for its XWayland display, by the id it wrote.
    [ -s "$work/helper.pid" ] && kill "$(cat "$work/helper.pid")" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() { session_fail "$work" run_with_kwin "$@"; }

runtime=$work/runtime
mkdir -m 0700 "$runtime"
export HOME=$work/home XDG_RUNTIME_DIR=$runtime
export XDG_DATA_HOME=$HOME/.local/share XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$HOME/.cache
mkdir -p "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
export XDG_CURRENT_DESKTOP=KDE KDE_FULL_SESSION=true KDE_SESSION_VERSION=5 XDG_SESSION_TYPE=wayland
unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY DISPLAY

# KWin reads the entries when asked; they must name the executables by their real paths.
allowed=$(readlink -f "$1")
IFS=: read -r -a more <<<"${KWIN_ALLOWED:-}"
for program in "${more[@]}"; do
    [ -n "$program" ] && allowed="$allowed:$(readlink -f "$program")"
done
n=0
IFS=: read -r -a programs <<<"$allowed"
for program in "${programs[@]}"; do
    n=$((n + 1))
    cat >"$XDG_DATA_HOME/applications/quendrix-test-$n.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=Quendrix test $n
Exec=$program
X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2
ENTRY
done

services=$work/services
mkdir "$services"
start_session_bus "$work" "$runtime" "<servicedir>$services</servicedir>" || fail "dbus-daemon did not start"

# Debian's kwin_wayland carries a file capability that a container may refuse to execute;
# a plain copy runs.
cp "$kwin" "$work/kwin_wayland"
ready=$work/ready
"$work/kwin_wayland" --virtual --xwayland --socket wayland-quendrix \
    --width "${output%x*}" --height "${output#*x}" --scale "$scale" \
    "sh -c 'echo \$\$ >$work/helper.pid; echo \$DISPLAY >$ready.tmp; mv $ready.tmp $ready; exec sleep 3600'" \
    >"$work/kwin.log" 2>&1 &
pids+=($!)
wait_for_ready "$ready" "${pids[-1]}" 15 || fail "KWin exited or did not start within 15 s"
export DISPLAY WAYLAND_DISPLAY=wayland-quendrix
DISPLAY=$(cat "$ready")
[ -n "$DISPLAY" ] || fail "XWayland did not start"
for _ in $(seq 100); do
    dbus-send --session --print-reply --dest=org.kde.KWin /org/kde/KWin/ScreenShot2 \
        org.freedesktop.DBus.Introspectable.Introspect 2>/dev/null | grep -q ScreenShot2 && break
    sleep 0.05
done

"$@"
