#!/usr/bin/env bash
# Runs one command on an Xorg of its own with the dummy driver and two monitors side by side:
# DUMMY0 1280x1024 on the left, DUMMY1 1920x1080 right of it and primary. Wine reads monitors
# from RandR outputs (not from xrandr --setmonitor, nor from Xvfb's Xinerama) and puts the
# primary at 0,0, so the left monitor is at -1280,0 there: the negative coordinates of a
# monitor left of the main one. The server picks a free display itself (-displayfd), keeps its
# configuration and log in a folder of its own and is stopped by its process id afterwards,
# whatever the command's outcome.
#   run_with_xorg_dummy.sh LOG_DIR COMMAND...
# Xorg needs root here; as another user the command is not run and the exit status is 77
# (CTest's SKIP_RETURN_CODE for these tests).
set -u
[ $# -ge 2 ] || { echo "usage: $0 LOG_DIR COMMAND..." >&2; exit 2; }
log_dir=$1
shift
if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: Xorg with the dummy driver runs only as root here"
    exit 77
fi
command -v Xorg >/dev/null 2>&1 && [ -e /usr/lib/xorg/modules/drivers/dummy_drv.so ] ||
    { echo "Xorg or its dummy driver is missing: run scripts/install-deps.sh test"; exit 1; }
mkdir -p "$log_dir"
server_dir=$(mktemp -d)
mkfifo "$server_dir/fd"
mkdir "$server_dir/conf.d"
# No input devices: the server must not take the machine's keyboard or mouse, and XTEST
# gives the tests all the input they need. Virtual holds both monitors side by side.
cat >"$server_dir/xorg.conf" <<'EOF'
Section "ServerFlags"
    Option "AutoAddDevices" "false"
    Option "AutoEnableDevices" "false"
    Option "DontVTSwitch" "true"
EndSection
Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 256000
EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 5.0-1000.0
    VertRefresh 5.0-200.0
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "monitor"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Virtual 3200 1080
    EndSubSection
EndSection
EOF
# -noreset: as with Xvfb, a reset when the last client leaves would black out later grabs.
# -sharevts -novtswitch -keeptty: the console's virtual terminals are left alone.
Xorg -displayfd 3 -config "$server_dir/xorg.conf" -configdir "$server_dir/conf.d" \
    -logfile "$log_dir/Xorg.log" -noreset -nolisten tcp -sharevts -novtswitch -keeptty \
    3>"$server_dir/fd" >"$log_dir/Xorg.out" 2>&1 &
server_pid=$!
display=""
read -r -t 30 display <"$server_dir/fd"
cleanup() {
    kill "$server_pid" 2>/dev/null
    wait "$server_pid" 2>/dev/null
    rm -rf "$server_dir"
}
trap cleanup EXIT
if [ -z "$display" ]; then
    echo "Xorg did not start; its log:" >&2
    tail -n 30 "$log_dir/Xorg.log" >&2
    exit 1
fi
export DISPLAY=":$display"
unset WAYLAND_DISPLAY XDG_SESSION_TYPE
{
    xrandr --output DUMMY0 --mode 1280x1024 --pos 0x0 &&
        xrandr --addmode DUMMY1 1920x1080 &&
        xrandr --output DUMMY1 --mode 1920x1080 --pos 1280x0 --primary &&
        # A full query probes the outputs: until one has, the server's current resources
        # (which wine reads, without probing) still show DUMMY1 as disconnected, and wine
        # sees the left monitor alone.
        xrandr --query
} >"$log_dir/xrandr.log" 2>&1
if ! grep -q '^DUMMY0 connected 1280x1024+0+0' "$log_dir/xrandr.log" ||
    ! grep -q '^DUMMY1 connected primary 1920x1080+1280+0' "$log_dir/xrandr.log"; then
    echo "xrandr could not lay out the monitors:"
    cat "$log_dir/xrandr.log"
    exit 1
fi
"$@"
