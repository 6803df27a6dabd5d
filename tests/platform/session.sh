# Sourced by the session scripts, which keep the ids of what they start in the array pids and
# their logs in WORK/*.log.

# Ends what was started, by id, the last first.
stop_started() {
    local i pid
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        pid=${pids[i]}
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
}

# session_fail WORK NAME TEXT...: says why the session did not start, with each log's end.
session_fail() {
    local work=$1 name=$2 log
    shift 2
    echo "$name: $*" >&2
    for log in "$work"/*.log; do
        [ -s "$log" ] && { echo "--- $(basename "$log")" >&2; tail -n 20 "$log" >&2; }
    done
    exit 1
}

# wait_for_ready FILE PID SECONDS: waits until FILE has content; false where PID (the program
# that writes it) exits or the time runs out first.
wait_for_ready() {
    local file=$1 pid=$2 tries=$(($3 * 20))
    for _ in $(seq "$tries"); do
        [ -s "$file" ] && return 0
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.05
    done
    [ -s "$file" ]
}

# start_session_bus WORK RUNTIME SERVICE_DIRS starts a private
# D-Bus session bus listening in RUNTIME, whose services come from SERVICE_DIRS (the bus
# configuration's own elements), logging to WORK/bus.log. It appends the daemon's id to the
# caller's pids array and exports DBUS_SESSION_BUS_ADDRESS; false when the bus did not start.
start_session_bus() {
    local work=$1 runtime=$2 service_dirs=$3
    cat >"$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$runtime</listen>
  <auth>EXTERNAL</auth>
  $service_dirs
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
    exec 4>"$work/bus.address"
    dbus-daemon --config-file="$work/bus.conf" --nofork --print-address=4 >"$work/bus.log" 2>&1 &
    pids+=($!)
    exec 4>&-
    for _ in $(seq 100); do
        [ -s "$work/bus.address" ] && break
        sleep 0.05
    done
    DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus.address")
    [ -n "$DBUS_SESSION_BUS_ADDRESS" ] || return 1
    export DBUS_SESSION_BUS_ADDRESS
}
