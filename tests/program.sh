# Sourced by the scripts that drive the real window: finding it, clicking its buttons, waiting for
# its end, and counting checks.

passed=0
failed=0
# check NAME COMMAND...: runs COMMAND and counts it as passed or failed under NAME.
check() {
  local name=$1
  shift
  if "$@"; then
    echo "ok - $name"
    passed=$((passed + 1))
  else
    echo "not ok - $name"
    failed=$((failed + 1))
  fi
}

# summary: the closing line, and the exit status of the whole script.
summary() {
  echo "$passed passed, $failed failed"
  [ "$failed" = 0 ]
}

# until_true SECONDS COMMAND...: runs COMMAND ten times a second until it succeeds; fails if it
# never does within SECONDS.
until_true() {
  local end=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.1
  done
}

# wait_for_window: sets wid to the program's visible window; fails if none appears in time.
wait_for_window() {
  wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^ZOQ Sonavell #1$' 2>/dev/null | head -n 1)
  [ -n "$wid" ]
}

# wait_for_exit SECONDS: waits for the program started in the background as $pid to end, and
# sets code to its exit code. One still running after SECONDS is killed and code says so.
# (tail looks for the end ten times a second, not once, so that the end is seen when it comes.)
wait_for_exit() {
  if timeout "$1" tail --pid="$pid" -s 0.1 -f /dev/null; then
    wait "$pid"
    code=$?
  else
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    code="none (still running after $1 s)"
  fi
  pid=
}

# Buttons by their centres in the client area.
declare -A button=([back]="170 100" [stop]="200 100" [play]="230 100" [forward]="260 100")

# click BUTTON: clicks a button of window $wid. Clicks are spaced wider than the double-click
# time, so each one counts on its own.
click() {
  # shellcheck disable=SC2086
  xdotool mousemove --window "$wid" ${button[$1]} click 1
  sleep 0.7
}
