#!/usr/bin/env bash
# What the program does when its display misbehaves, one row of the table each, every row on its
# own Xvfb with a window manager: it ends with the exit code given (every song freed, the library
# closed) or, for the screens, shows its whole window inside the screen.
#   display_cases.sh BUILD_DIR
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ "${1:-}" != --case ]; then
  build=$1
  bad=0
  total=0
  # case screen
  while read -r name screen; do
    total=$((total + 1))
    "$here/../with-xvfb.sh" --wm --screen "$screen" -- "$0" --case "$build" "$name" || {
      echo "not ok - case $name"
      bad=$((bad + 1))
    }
  done <<'CASES'
stopped-wm 1280x1024x24
signal-at-10ms-TERM 1280x1024x24
signal-at-10ms-INT 1280x1024x24
signal-at-10ms-HUP 1280x1024x24
ignored-term-lost-display 1280x1024x24
ignored-term-then-term 1280x1024x24
blocked-term-lost-display 1280x1024x24
blocked-term-then-term 1280x1024x24
closed-by-another-client 1280x1024x24
no-threads-then-term 1280x1024x24
unopenable-display 1280x1024x24
silent-server-at-connect 1280x1024x24
screen-1280x1024 1280x1024x24
screen-1024x768 1024x768x24
screen-800x600 800x600x24
CASES
  echo "$((total - bad)) of $total cases passed"
  [ "$bad" = 0 ]
  exit
fi

shift
# shellcheck source=e2e_lib.sh
. "$here/e2e_lib.sh" "$1"
case_name=$2

# launch ENV_ARGS...: starts the program through env with the arguments given, without waiting.
launch() {
  rm -f "$work/calls.log" "$work/stderr"
  (cd "$build" && exec env --default-signal=INT ZOQ_CALL_LOG="$work/calls.log" LD_PRELOAD="$preload" \
      SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/capture.raw" "$@" "$bin") 2>"$work/stderr" &
  pid=$!
}

# ends_with CODE WHAT: the program ended by itself with CODE, having freed every song it loaded.
ends_with() {
  wait_for_exit 30
  check "$case_name: exit code $1 ($code)" [ "$code" = "$1" ]
  if [ -s "$work/calls.log" ]; then
    check "$case_name: every song freed and the library closed" diff -u <(expected_end song) <(calls | tail -n 14)
  fi
}

says() { check "$case_name: stderr says \"$1\"" grep -q -- "$1" "$work/stderr"; }

# started_own_code: waits until the program holds SIGTERM blocked: its own code runs.
started_own_code() {
  for _ in $(seq 4000); do
    local blocked
    blocked=$(awk '/^SigBlk:/ { print $2 }' "/proc/$pid/status" 2>/dev/null)
    [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$bin" ] && [ -n "$blocked" ] && (( 0x$blocked & 0x4000 )) && return 0
    sleep 0.002
  done
  return 1
}

# outer_geometry: sets ox oy ow oh to the window's frame on the screen.
outer_geometry() {
  local extents
  extents=$(xprop -id "$wid" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  read -r fl fr ft fb <<<"${extents:-0 0 0 0}"
  read -r _ cw ch < <("$probe" geometry "$wid" | grep '^client')
  read -r _ ox oy < <("$probe" geometry "$wid" | grep '^outer')
  ow=$((cw + fl + fr))
  oh=$((ch + ft + fb))
}

case $case_name in
  stopped-wm)
    # The window manager stops before the window is shown; it must still be possible to end it.
    kill -STOP "$ZOQ_WM_PID"
    launch
    # The program maps its window after the songs load; openbox would then make it viewable.
    for _ in $(seq 300); do grep -q 'FMUSIC_LoadSong data\\vintu-brasa.xm' "$work/calls.log" 2>/dev/null && break; sleep 0.05; done
    sleep 3
    kill -TERM "$pid"
    ends_with 0
    kill -CONT "$ZOQ_WM_PID"
    ;;
  signal-at-10ms-*)
    signal=${case_name##*-}
    launch
    started_own_code || check "$case_name: the program starts" false
    sleep 0.01
    kill "-$signal" "$pid"
    ends_with 0
    check "$case_name: no window was shown" bash -c '! xdotool search --onlyvisible --name "^ZOQ Sonavell #1$"'
    ;;
  ignored-term-lost-display)
    launch --ignore-signal=TERM
    wait_for_window && sleep 0.3 && click play
    kill -KILL "$ZOQ_XVFB_PID"
    ends_with 1
    says "connection to the display was lost"
    ;;
  ignored-term-then-term)
    launch --ignore-signal=TERM
    wait_for_window && sleep 0.3 && click play
    kill -TERM "$pid"
    ends_with 0
    ;;
  blocked-term-lost-display)
    launch --block-signal=TERM
    wait_for_window && sleep 0.3 && click play
    kill -KILL "$ZOQ_XVFB_PID"
    ends_with 1
    says "connection to the display was lost"
    ;;
  blocked-term-then-term)
    launch --block-signal=TERM
    wait_for_window && sleep 0.3 && click play
    kill -TERM "$pid"
    ends_with 0
    ;;
  closed-by-another-client)
    start "$build" && click play
    xdotool windowclose "$wid"
    ends_with 1
    says "destroyed by another program"
    ;;
  no-threads-then-term)
    # Once the songs are loaded no thread can be started, as in a process out of memory: a signal
    # still ends the program in order.
    start "$build" 'ZOQ_NO_THREADS_AFTER=FMUSIC_LoadSong data\vintu-brasa.xm'
    kill -TERM "$pid"
    ends_with 0
    ;;
  unopenable-display)
    # No server at all on that display number.
    launch DISPLAY=:9999
    ends_with 1
    says ':9999'
    says 'cannot be reached'
    check "$case_name: no song is loaded" [ ! -s "$work/calls.log" ]
    ;;
  silent-server-at-connect)
    # The server takes the connection and never answers: a signal still ends the program.
    kill -STOP "$ZOQ_XVFB_PID"
    launch
    started_own_code
    sleep 0.5
    kill -TERM "$pid"
    ends_with 0
    kill -CONT "$ZOQ_XVFB_PID"
    ;;
  screen-*)
    size=${case_name#screen-}
    sw=${size%x*}
    sh=${size#*x}
    start "$build"
    outer_geometry
    echo "# $case_name: frame ${ow}x${oh} at ($ox, $oy)"
    check "$case_name: the whole window lies on the screen" \
      bash -c '[ "$1" -ge 0 ] && [ "$2" -ge 0 ] && [ $(($1 + $3)) -le "$5" ] && [ $(($2 + $4)) -le "$6" ]' \
      _ "$ox" "$oy" "$ow" "$oh" "$sw" "$sh"
    if [ $((763 + ow)) -le "$sw" ] && [ $((448 + oh)) -le "$sh" ]; then
      check "$case_name: where it fits, at (763, 448)" [ "$ox $oy" = "763 448" ]
    else
      # Moved the least: flush with the right edge where it would cross it, else still at 763;
      # likewise below.
      wantx=$(( 763 + ow > sw ? sw - ow : 763 ))
      wanty=$(( 448 + oh > sh ? sh - oh : 448 ))
      check "$case_name: moved the least needed, to ($wantx, $wanty)" [ "$ox $oy" = "$wantx $wanty" ]
    fi
    click forward
    "$probe" close "$wid"
    ends_with 0
    ;;
esac

[ "$failed" = 0 ] || sed 's/^/# stderr: /' "$work/stderr"
summary
