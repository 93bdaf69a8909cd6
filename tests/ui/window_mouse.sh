#!/usr/bin/env bash
# The main window's mouse rules end to end: real X input from xdotool, through the window manager,
# into window_demo, whose player prints each handler it runs. Run it under with-xvfb.sh --wm.
#   window_mouse.sh BUILD_DIR
set -uo pipefail
# shellcheck source=../program.sh
. "$(dirname "$0")/../program.sh"

demo=$1/tests/ui/window_demo
log=$(mktemp)
err=$(mktemp)
fifo=$(mktemp -u)
pid=
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  rm -f "$log" "$err" "$fifo"
}
trap cleanup EXIT

# The demo answers each line on its standard input once the input before it is handled.
mkfifo "$fifo"
exec {sync}<>"$fifo"
"$demo" --answer-stdin <&"$sync" >"$log" 2>"$err" &
pid=$!
if ! wait_for_window; then
  echo "not ok - no window appeared"
  exit 1
fi
sleep 0.3
left=$(xwininfo -id "$wid" | awk '/Absolute upper-left X/ {print $4}')
top=$(xwininfo -id "$wid" | awk '/Absolute upper-left Y/ {print $4}')

passed=0
failed=0
# A press more than 2 pixels from the last one starts a new click at once, whatever the time
# between them: each case presses 2 pixels left or right of the points it names, the other way
# from the case before, so that it starts afresh.
nudge=2
# at X Y: moves the pointer to client point (X, Y), nudged. (--sync waits long for a move to where
# the pointer already is.)
at() {
  local X Y SCREEN WINDOW
  local x=$(($1 + nudge))
  eval "$(xdotool getmouselocation --shell)"
  [ "$X" = $((left + x)) ] && [ "$Y" = $((top + $2)) ] && return
  timeout 5 xdotool mousemove --sync $((left + x)) $((top + $2)) || echo "# the pointer did not reach $1,$2 in time"
}
# handlers: the handlers the demo has run, one a line.
handlers() { grep -v '^synced$' "$log"; }
# handled: what the demo was given before has been handled; its answer is in the log.
handled() {
  local before
  before=$(grep -c '^synced$' "$log")
  echo >&"$sync"
  until_true 10 bash -c '[ "$(grep -c "^synced$" "$1")" -gt "$2" ]' _ "$log" "$before"
}
press() { xdotool mousedown "${1:-1}"; }
# focus: keys go to the focused window; make sure that is ours before pressing any.
focus() { xdotool windowactivate --sync "$wid" 2>/dev/null || xdotool windowfocus --sync "$wid" 2>/dev/null; }
release() { xdotool mouseup "${1:-1}"; }
# expect NAME "HANDLERS" STEPS...: runs the steps (each one shell command) and compares the
# handlers they ran, in order, with HANDLERS.
expect() {
  local name=$1 want=$2
  shift 2
  nudge=$((-nudge))
  local before
  before=$(handlers | wc -l)
  for step in "$@"; do eval "$step"; done
  # The handlers expected have run (a busy machine may take a while to deliver the input), and
  # everything the steps did has been handled: a handler that should not have run has shown.
  local count
  count=$(wc -w <<<"$want")
  until_true 10 bash -c '[ "$(grep -vc "^synced$" "$1")" -ge "$2" ]' _ "$log" "$((before + count))"
  handled
  local got
  got=$(handlers | tail -n +$((before + 1)) | tr '\n' ' ' | sed 's/ $//')
  if [ "$got" = "$want" ]; then
    echo "ok - $name"
    passed=$((passed + 1))
  else
    echo "not ok - $name: ran \"$got\", expected \"$want\""
    failed=$((failed + 1))
  fi
}

play="230 100"; stop="200 100"; fwd="260 100"; bwd="170 100"
expect "click Play" "imgPlayClick" "at $play" "xdotool click 1"
expect "click Stop" "imgStopClick" "at $stop" "xdotool click 1"
expect "double-click Stop runs one" "imgStopClick" "at $stop" "xdotool click --repeat 2 --delay 80 1"
expect "triple click Stop runs two" "imgStopClick imgStopClick" "at $stop" "xdotool click --repeat 3 --delay 80 1"
expect "quick clicks on Stop then Play run both" "imgStopClick imgPlayClick" \
  "at $stop" "xdotool click 1" "at $play" "xdotool click 1"
expect "press Play release Stop" "" "at $play" "press" "at $stop" "release"
expect "leave and come back before the release" "imgPlayClick" \
  "at $play" "press" "at 400 200" "at 20 20" "at $play" "release"
expect "press Play release outside the window" "" "at $play" "press" "at 400 200" "release"
expect "right and middle buttons" "" "at $play" "xdotool click 3" "xdotool click 2"
expect "press on the background release on Play" "" "at 50 50" "press" "at $play" "release"
expect "background, label and strips" "" \
  "at 50 50" "xdotool click 1" "at 12 100" "xdotool click 1" "at 277 50" "xdotool click 1" "at 100 116" "xdotool click 1"
expect "keys do nothing" "" "focus" "at $play" "xdotool key space Return Right Left p"
expect "three Forwards to the long title" "imgFwdClick imgFwdClick imgFwdClick" \
  "at 257 100" "xdotool click 1" "at 260 100" "xdotool click 1" "at 263 100" "xdotool click 1"
expect "the long title takes Back's clicks" "" "at $bwd" "xdotool click 1"
expect "Back above the long title" "imgBwdClick" "at 170 90" "xdotool click 1"

focus
xdotool key --clearmodifiers alt+F4
wait_for_exit 10
if [ "$code" = 0 ] && [ "$(handlers | tail -n 1)" = "FormDestroy" ]; then
  echo "ok - Alt+F4 closes: FormDestroy, exit code 0"
  passed=$((passed + 1))
else
  echo "not ok - Alt+F4 closes: exit code $code, last handler $(handlers | tail -n 1)"
  sed 's/^/# /' "$err"
  failed=$((failed + 1))
fi

summary
