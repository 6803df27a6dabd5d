# Sourced by the wine test runners, on the display they run on. wine_session_start makes a
# fresh wine prefix (wine_prefix.sh), starts a window manager and sets the test programs'
# environment in the prefix; wine_session_stop undoes it: call it from an EXIT trap.

# shellcheck source=wine_prefix.sh
source "$(dirname "${BASH_SOURCE[0]}")/wine_prefix.sh"

wine_session_start() {
    local log_dir=$1
    wine_window_manager=""
    wine_prefix_create "$log_dir" || { echo "no wine prefix could be made"; return 1; }
    # A window manager: without one, wine waits two seconds at every hide of a window it counts
    # as managed (the frame with its taskbar button), for a state change that never comes.
    # Started after the prefix, so that it too has the run's own HOME.
    openbox --sm-disable >"$log_dir/openbox.log" 2>&1 &
    wine_window_manager=$!
    for _ in $(seq 50); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        sleep 0.1
    done
    # Qt Test logs to the debugger, not to stdout, unless this is set; wine passes no QT_*
    # variable from the Unix side, but it does take the user's environment from the registry.
    timeout 60 wine reg add 'HKCU\Environment' /v QT_FORCE_STDERR_LOGGING /t REG_SZ /d 1 /f \
        >/dev/null 2>&1 || { echo "could not set the tests' environment in the registry"; return 1; }
}

wine_session_stop() {
    wine_prefix_remove
    [ -z "${wine_window_manager:-}" ] ||
        { kill "$wine_window_manager" 2>/dev/null; wait "$wine_window_manager" 2>/dev/null; }
}
