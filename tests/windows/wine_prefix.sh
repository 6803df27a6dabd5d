# Sourced by wine_session.sh. wine_prefix_create makes a fresh wine prefix for one run:
# crash dialogs off (a crash would wait on the display for ever), winemenubuilder off and HOME
# inside the run's own folder (so nothing lands in the user's menus, MIME database or
# Pictures), every wine call under a time limit. wine_prefix_remove stops its server and
# deletes it; call it from an EXIT trap.
#
# wineboot is retried once, in a second prefix beside the first: the first attempt's output is
# kept (with wine's error channel on) and printed, so that a failure shows its cause.

wine_prefix_create() {
    local log_dir=$1 attempt status started elapsed
    wine_run_dir=$(mktemp -d)
    export HOME="$wine_run_dir/home"
    mkdir -p "$HOME"
    unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_PICTURES_DIR
    export WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree,mshtml="
    for attempt in 1 2; do
        # A prefix's server is found by the folder's inode. A folder left in place until the
        # end of the run keeps the retry from ever getting the inode of the failed one.
        export WINEPREFIX="$wine_run_dir/prefix$attempt"
        mkdir "$WINEPREFIX"
        started=$(date +%s%N)
        WINEDEBUG=err+all,fixme-all timeout 120 wine wineboot --init \
            >"$log_dir/wineboot-$attempt.log" 2>&1
        status=$?
        elapsed=$((($(date +%s%N) - started) / 1000000))
        if [ "$status" -eq 0 ] &&
            timeout 60 wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog \
                /t REG_DWORD /d 0 /f >"$log_dir/reg-$attempt.log" 2>&1; then
            wine_prefix_ms=$elapsed
            [ "$attempt" -eq 1 ] || echo "the second wine prefix worked"
            return 0
        fi
        echo "wine prefix attempt $attempt failed: wineboot exit status $status after" \
            "$elapsed ms; its output:"
        cat "$log_dir/wineboot-$attempt.log" "$log_dir/reg-$attempt.log" 2>/dev/null
        timeout 30 wineserver -k 2>/dev/null
        timeout 30 wineserver -w 2>/dev/null
    done
    return 1
}

wine_prefix_remove() {
    [ -n "${wine_run_dir:-}" ] || return 0
    local prefix
    for prefix in "$wine_run_dir"/prefix*; do
        [ -d "$prefix" ] || continue
        WINEPREFIX="$prefix" timeout 30 wineserver -k 2>/dev/null
        WINEPREFIX="$prefix" timeout 30 wineserver -w 2>/dev/null
    done
    rm -rf "$wine_run_dir"
}
