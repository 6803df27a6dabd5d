#!/usr/bin/env bash
# Runs one command in a wine session of its own on the current display (wine_session.sh): a
# fresh prefix, a window manager and the test programs' environment, removed afterwards. For
# tests on a display other than the suite's, whose monitors the suite's prefix has not seen.
#   run_in_wine_session.sh LOG_DIR COMMAND...
set -u
[ $# -ge 2 ] || { echo "usage: $0 LOG_DIR COMMAND..." >&2; exit 2; }
log_dir=$1
shift
mkdir -p "$log_dir"
# shellcheck source=wine_session.sh
source "$(dirname "$0")/wine_session.sh"
trap wine_session_stop EXIT
wine_session_start "$log_dir" || exit 1
"$@"
