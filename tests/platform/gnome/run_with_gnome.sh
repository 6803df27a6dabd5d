#!/usr/bin/env bash
# Runs one command inside a headless GNOME session of its own: gnome-shell on its headless back
# end with one virtual monitor and XWayland, private system and session buses, PipeWire, and
# the desktop portal with GNOME's back end (activated by the bus). The session leaves its
# overview, and the permission store's screenshot entry for unsandboxed programs is set.
# Everything started, and everything the buses started, is stopped by process id afterwards,
# whatever the command's outcome. The command sees WAYLAND_DISPLAY, DISPLAY and XAUTHORITY
# (XWayland), DBUS_SESSION_BUS_ADDRESS, DBUS_SYSTEM_BUS_ADDRESS, XDG_RUNTIME_DIR, and a fresh
# HOME with a Pictures folder named in its user-dirs.dirs, where GNOME writes its screenshots.
#   GNOME_OUTPUT       the virtual monitor's size, default 1280x720
#   GNOME_SCREENSHOTS  the stored permission: "yes" (default), "no", or "unset" (GNOME asks)
# Exits 77, saying why, where this machine cannot run the desktop at all.
set -u
. "$(dirname "$0")/../session.sh"
output=${GNOME_OUTPUT:-1280x720}
permission=${GNOME_SCREENSHOTS:-yes}

if ! command -v gnome-shell >/dev/null || [ ! -x /usr/libexec/xdg-desktop-portal-gnome ]; then
    if [ "$(id -u)" -ne 0 ] && ! command -v sudo >/dev/null; then
        echo "run_with_gnome: GNOME is not installed, and this user cannot install it" >&2
        exit 77
    fi
    echo "run_with_gnome: GNOME is missing: scripts/install-deps.sh test installs it" >&2
    exit 1
fi

work=$(mktemp -d)
pids=()
# Every process id on a bus (the services it started), and below each, its children.
bus_processes() {
    local address=$1 name
    for name in $(DBUS_SESSION_BUS_ADDRESS=$address gdbus call --session \
        --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.ListNames 2>/dev/null | grep -o "':[0-9.]*'" | tr -d "'"); do
        DBUS_SESSION_BUS_ADDRESS=$address gdbus call --session --dest org.freedesktop.DBus \
            --object-path /org/freedesktop/DBus \
            --method org.freedesktop.DBus.GetConnectionUnixProcessID "$name" 2>/dev/null |
            grep -o '[0-9]\+,' | tr -d ,
    done
}
descendants() {
    local child
    for child in $(cat /proc/"$1"/task/*/children 2>/dev/null); do
        echo "$child"
        descendants "$child"
    done
}
cleanup() {
    local pid others=()
    for address in "${DBUS_SESSION_BUS_ADDRESS:-}" "${DBUS_SYSTEM_BUS_ADDRESS:-}"; do
        [ -n "$address" ] && others+=($(bus_processes "$address"))
    done
    for pid in "${pids[@]}" "${others[@]}"; do
        others+=($(descendants "$pid"))
    done
    stop_started
    for pid in "${others[@]}"; do
        [ "$pid" != $$ ] && kill "$pid" 2>/dev/null
    done
    # The document portal's file system outlives a killed portal.
    mountpoint -q "$work/runtime/doc" 2>/dev/null && fusermount3 -u "$work/runtime/doc"
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    session_fail "$work" run_with_gnome "$@"
}
wait_for() {
    local what=$1
    shift
    for _ in $(seq 300); do
        "$@" && return 0
        sleep 0.1
    done
    fail "$what did not happen within 30 s"
}

runtime=$work/runtime
export HOME=$work/home
mkdir -m 0700 "$runtime" "$HOME"
mkdir -p "$HOME/.config" "$HOME/Pictures"
echo 'XDG_PICTURES_DIR="$HOME/Pictures"' >"$HOME/.config/user-dirs.dirs"
export XDG_RUNTIME_DIR=$runtime
# The shell's caches and settings stay out of the home folder, which the tests search for
# files left behind.
export XDG_CACHE_HOME=$work/cache GSETTINGS_BACKEND=memory
export XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_TYPE=wayland
unset DISPLAY WAYLAND_DISPLAY XAUTHORITY DBUS_SESSION_BUS_ADDRESS DBUS_SYSTEM_BUS_ADDRESS

# gnome-shell wants logind's system bus, though it runs without logind; the session bus
# activates the portal and its back ends.
start_bus "$work" "$runtime" system "" system-bus || fail "the system bus did not start"
export DBUS_SYSTEM_BUS_ADDRESS=$bus_address
start_session_bus "$work" "$runtime" "<standard_session_servicedirs/>" ||
    fail "the session bus did not start"

gnome-shell --headless --virtual-monitor "$output" --wayland --wayland-display wayland-gnome \
    >"$work/shell.log" 2>&1 &
pids+=($!)
shell_started() {
    kill -0 "${pids[-1]}" 2>/dev/null || fail "gnome-shell exited"
    grep -q "GNOME Shell started" "$work/shell.log"
}
wait_for "gnome-shell's start" shell_started
x_display=$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$work/shell.log" | head -n 1)
[ -n "$x_display" ] || fail "XWayland did not start"
export WAYLAND_DISPLAY=wayland-gnome DISPLAY=$x_display
export XAUTHORITY
XAUTHORITY=$(ls "$runtime"/.mutter-Xwaylandauth.* 2>/dev/null | head -n 1)
[ -n "$XAUTHORITY" ] || fail "XWayland's authority file is missing"
# What the bus starts from now on (the portal's GNOME back end draws on the shell) reaches it.
dbus-update-activation-environment DISPLAY WAYLAND_DISPLAY XAUTHORITY HOME XDG_CACHE_HOME \
    GSETTINGS_BACKEND XDG_CURRENT_DESKTOP XDG_SESSION_TYPE XDG_RUNTIME_DIR ||
    fail "the session bus's activation environment could not be set"

pipewire >"$work/pipewire.log" 2>&1 &
pids+=($!)
wait_for "PipeWire's start" test -S "$runtime/pipewire-0"

leave_overview() {
    gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
        --method org.freedesktop.DBus.Properties.Set org.gnome.Shell OverviewActive '<false>' \
        >/dev/null 2>&1 &&
        gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
            --method org.freedesktop.DBus.Properties.Get org.gnome.Shell OverviewActive |
        grep -q false
}
wait_for "leaving the overview" leave_overview

store() {
    gdbus call --session --dest org.freedesktop.impl.portal.PermissionStore \
        --object-path /org/freedesktop/impl/portal/PermissionStore \
        --method "org.freedesktop.impl.portal.PermissionStore.$@" >/dev/null
}
case "$permission" in
yes | no) store SetPermission screenshot true screenshot '' "['$permission']" ||
    fail "the permission store did not take the screenshot permission" ;;
unset) store DeletePermission screenshot screenshot '' 2>/dev/null ;;
*) fail "GNOME_SCREENSHOTS must be yes, no or unset" ;;
esac

"$@"
