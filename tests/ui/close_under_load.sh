#!/usr/bin/env bash
# Alt+F4, again and again, with one core kept busy: the main window closes with FormDestroy and
# exit code 0 every time, never with an X error for a window that is already gone. Run it under
# with-xvfb.sh --wm.
#   close_under_load.sh BUILD_DIR [ROUNDS]
set -uo pipefail
# shellcheck source=../program.sh
. "$(dirname "$0")/../program.sh"

demo=$1/tests/ui/window_demo
rounds=${2:-20}
log=$(mktemp)
err=$(mktemp)
pid=
load=
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  [ -n "$load" ] && kill "$load" 2>/dev/null
  rm -f "$log" "$err"
}
trap cleanup EXIT

stress-ng --cpu 1 --timeout 600 --quiet &
load=$!

for round in $(seq "$rounds"); do
  "$demo" >"$log" 2>"$err" &
  pid=$!
  if ! wait_for_window; then
    check "round $round: a window appears" false
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    pid=
    continue
  fi
  xdotool windowactivate --sync "$wid" 2>/dev/null || xdotool windowfocus --sync "$wid" 2>/dev/null
  xdotool key --clearmodifiers alt+F4
  wait_for_exit 20
  if [ "$code" = 0 ] && [ "$(tail -n 1 "$log")" = "FormDestroy" ] && ! grep -q 'X error' "$err"; then
    check "round $round: Alt+F4 closes: FormDestroy, exit code 0" true
  else
    check "round $round: Alt+F4 closes: exit code $code, last handler $(tail -n 1 "$log")" false
    sed 's/^/# /' "$err"
  fi
done

summary
