#!/usr/bin/env bash
# with-wayland.sh -- COMMAND...
# Runs COMMAND as a Wayland client of a private Weston compositor in a window of the X server
# that with-xvfb.sh provides, then stops it. COMMAND sees no X display, and SDL is told to use
# Wayland. Exits with COMMAND's exit code. Run it under with-xvfb.sh.
set -uo pipefail
[ "${1:-}" = "--" ] && shift
# shellcheck source=wayland.sh
. "$(dirname "$0")/wayland.sh"
trap stop_weston EXIT
start_weston || exit 1
env "${wayland_env[@]}" "$@"
