#!/usr/bin/env bash
# with-xvfb.sh [--dpi N] [--screen WxHxDEPTH]... [--wm] -- COMMAND...
# Runs COMMAND against a private virtual X server (and, with --wm, a window manager on it),
# then stops them. Exits with COMMAND's exit code. COMMAND finds the server's process id in
# ZOQ_XVFB_PID, to take the server away, and the window manager's in ZOQ_WM_PID. Each --screen
# adds a screen to the server, in order; with several, DISPLAY names the last one, and the window
# manager runs there.
set -euo pipefail

dpi=96
screens=()
wm=0
while [ $# -gt 0 ]; do
  case "$1" in
    --dpi) dpi=$2; shift 2 ;;
    --screen) screens+=("$2"); shift 2 ;;
    --wm) wm=1; shift ;;
    --) shift; break ;;
    *) break ;;
  esac
done

[ "${#screens[@]}" -gt 0 ] || screens=(1280x1024x24)
screen_args=()
for n in "${!screens[@]}"; do screen_args+=(-screen "$n" "${screens[n]}"); done
screen_suffix=
[ "${#screens[@]}" = 1 ] || screen_suffix=.$((${#screens[@]} - 1))

tmp=$(mktemp -d)
xvfb_pid=
wm_pid=
stop_servers() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  wm_pid=
  xvfb_pid=
}
trap 'stop_servers; rm -rf "$tmp"' EXIT

wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# start_servers: one attempt at a server that answers (and a window manager on it).
start_servers() {
  rm -f "$tmp/displayfd"
  mkfifo "$tmp/displayfd"
  # Xvfb picks a free display number itself and writes it to the fd given by -displayfd.
  # -noreset: by default the server resets whenever its last client leaves, and a client
  # that connects during the reset is refused, so one test's window following another's
  # (or the checks below) would now and then find no display at all.
  Xvfb -displayfd 3 "${screen_args[@]}" -dpi "$dpi" -nolisten tcp -noreset 3>"$tmp/displayfd" 2>"$tmp/xvfb.log" &
  xvfb_pid=$!
  local display
  if ! read -r -t 20 display <"$tmp/displayfd"; then
    echo "with-xvfb.sh: Xvfb did not start" >&2
    return 1
  fi
  export DISPLAY=":$display$screen_suffix"
  if ! timeout 10 xdpyinfo >/dev/null 2>&1; then
    echo "with-xvfb.sh: Xvfb on $DISPLAY does not answer" >&2
    return 1
  fi
  # Xft.dpi is where desktop programs read the resolution from.
  echo "Xft.dpi: $dpi" | xrdb -merge -
  [ "$wm" = 1 ] || return 0

  # Its own config and cache folders, so parallel runs do not share openbox's files.
  XDG_CONFIG_HOME="$tmp/config" XDG_CACHE_HOME="$tmp/cache" openbox --sm-disable >"$tmp/openbox.log" 2>&1 &
  wm_pid=$!
  for _ in $(seq 400); do
    wm_running && return 0
    sleep 0.05
  done
  echo "with-xvfb.sh: the window manager did not start on $DISPLAY" >&2
  return 1
}

started=0
for attempt in 1 2 3; do
  if start_servers; then
    started=1
    break
  fi
  cat "$tmp/xvfb.log" "$tmp/openbox.log" 2>/dev/null >&2 || true
  stop_servers
  echo "with-xvfb.sh: attempt $attempt failed, trying again" >&2
done
[ "$started" = 1 ] || exit 1

export ZOQ_XVFB_PID=$xvfb_pid
export ZOQ_WM_PID=$wm_pid
set +e
"$@"
status=$?
set -e
exit "$status"
