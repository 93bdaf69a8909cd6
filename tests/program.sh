# Sourced by the scripts that drive the real window: finding it, and waiting for its end.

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
