#!/usr/bin/env bash
# Runs one command inside a headless Wayland session of its own: sway on its headless back end
# (pixman, no GPU) with XWayland, a private D-Bus session bus, PipeWire and the desktop portal
# (wlr and gtk back ends). Everything is stopped by process id afterwards, whatever the
# command's outcome. The command sees WAYLAND_DISPLAY, DISPLAY (XWayland),
# DBUS_SESSION_BUS_ADDRESS, XDG_RUNTIME_DIR and SWAYSOCK.
#   SWAY_OUTPUT   output size, default 1600x900
#   SWAY_SCALE    output scale, default 1
#   SWAY_PORTAL   "real" (default): the portal is activatable on the bus; "none": the bus
#                 offers no service at all (the command may start its own)
set -u
. "$(dirname "$0")/../session.sh"
output=${SWAY_OUTPUT:-1600x900}
scale=${SWAY_SCALE:-1}
portal=${SWAY_PORTAL:-real}

work=$(mktemp -d)
pids=()
cleanup() {
    local pid
    stop_started
    # Services the bus started die with their connection; give them a moment, then make sure.
    for pid in $(cat "$work"/activated 2>/dev/null); do kill "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT
fail() { session_fail "$work" run_with_sway "$@"; }

# sway refuses to run as root, so as root it runs as nobody with a runtime folder of its own;
# everything else (bus, PipeWire, portal, the command) keeps the caller's user and folder.
sway_runtime=$work/sway-runtime
runtime=$work/runtime
mkdir -m 0700 "$sway_runtime" "$runtime"
as_sway=()
if [ "$(id -u)" -eq 0 ]; then
    chown 65534:65534 "$sway_runtime"
    chmod 0755 "$work"
    as_sway=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
ready=$sway_runtime/ready
cat >"$work/sway.conf" <<CONF
xwayland force
output HEADLESS-1 resolution $output position 0,0 scale $scale
default_border none
default_floating_border none
focus_follows_mouse no
exec sh -c 'xhost +si:localuser:$(id -un) >/dev/null; echo "\$WAYLAND_DISPLAY \$DISPLAY" >$ready.tmp; mv $ready.tmp $ready'
CONF
chmod 0644 "$work/sway.conf"
env -i PATH="$PATH" HOME="$sway_runtime" XDG_RUNTIME_DIR="$sway_runtime" \
    WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    "${as_sway[@]}" sway --config "$work/sway.conf" >"$work/sway.log" 2>&1 &
pids+=($!)
wait_for_ready "$ready" "${pids[0]}" 10 || fail "sway exited or did not start within 10 s"
read -r wayland_name x_display <"$ready"
[ -n "$x_display" ] || fail "XWayland did not start"

export XDG_RUNTIME_DIR=$runtime
export WAYLAND_DISPLAY=$sway_runtime/$wayland_name
export DISPLAY=$x_display
export SWAYSOCK
SWAYSOCK=$(ls "$sway_runtime"/sway-ipc.*.sock 2>/dev/null | head -n 1)
export XDG_CURRENT_DESKTOP=sway XDG_SESSION_TYPE=wayland
unset DBUS_SESSION_BUS_ADDRESS

services=$work/services
mkdir "$services"
if [ "$portal" = real ]; then
    service_dirs="<standard_session_servicedirs/>"
else
    service_dirs="<servicedir>$services</servicedir>"
fi
start_session_bus "$work" "$runtime" "$service_dirs" || fail "dbus-daemon did not start"

if [ "$portal" = real ]; then
    # The wlr back end always writes its picture to /tmp/out.png: sessions with a real portal
    # take turns on the whole machine (other checkouts, other test runs), not only in one ctest.
    lock=/tmp/quendrix-wayland-portal.lock
    if exec 9>>"$lock" 2>/dev/null; then
        chmod a+rw "$lock" 2>/dev/null
    else
        exec 9<"$lock" || fail "cannot open $lock"
    fi
    flock -w 600 9 || fail "another session held $lock for 10 minutes"
    # The wlr back end of the portal exits at start without PipeWire.
    pipewire >"$work/pipewire.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do
        [ -S "$runtime/pipewire-0" ] && break
        sleep 0.05
    done
    [ -S "$runtime/pipewire-0" ] || fail "PipeWire did not start"
fi

"$@"
