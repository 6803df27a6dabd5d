# Sourced by the session scripts (run_with_sway.sh, run_with_gnome.sh), which keep the work
# folder in $work and the process ids to stop in the array pids.
#   start_private_bus TYPE SERVICES FOLDER NAME
# starts a dbus-daemon of TYPE ("session" or "system") that listens in FOLDER and finds its
# services as the SERVICES element says, logging to $work/NAME.log, and sets bus_address to
# its address (empty where it did not start within 5 s).
start_private_bus() {
    local type=$1 services=$2 folder=$3 name=$4
    cat >"$work/$name.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>$type</type>
  <listen>unix:dir=$folder</listen>
  <auth>EXTERNAL</auth>
  $services
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
    exec 4>"$work/$name.address"
    dbus-daemon --config-file="$work/$name.conf" --nofork --print-address=4 \
        >"$work/$name.log" 2>&1 &
    pids+=($!)
    exec 4>&-
    for _ in $(seq 100); do
        [ -s "$work/$name.address" ] && break
        sleep 0.05
    done
    bus_address=$(head -n 1 "$work/$name.address")
}
