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

# click BUTTON: clicks a button of window $wid and waits for the program's word that it has taken
# the click: its answer to a ping sent after it (with the probe, $probe), and, where the program
# logs its playback library calls ($work/calls.log), the calls the click makes. No press lands
# within two pixels of the one before it, where the window would take it for a double click.
click_side=-3
click() {
  local x y log=${work:-}/calls.log before=-1
  read -r x y <<<"${button[$1]}"
  click_side=$((-click_side))
  [ -f "$log" ] && before=$(wc -l <"$log")
  xdotool mousemove --window "$wid" $((x + click_side)) "$y" click 1
  [ -z "${probe:-}" ] || "$probe" ping "$wid" || return 1
  [ "$before" -ge 0 ] || return 0
  local calls
  calls=$(calls_of_click "$1" "$log") || return 0
  until_true 20 bash -c '[ "$(wc -l <"$1")" -ge "$2" ]' _ "$log" "$((before + calls))"
}

# calls_of_click BUTTON LOG: how many library calls a click on BUTTON makes, from what LOG says of
# the songs (how many were loaded, which one Play or Stop was last given); fails where the log
# cannot tell (songs that did not load are all "null").
calls_of_click() {
  local count song
  count=$(grep -c '^FMUSIC_LoadSong ' "$2")
  song=$(grep -oE '^FMUSIC_(Play|Stop)Song [^ ]+' "$2" | tail -n 1 | sed 's/.* //')
  song=${song:-song1}
  [[ $song =~ ^song([0-9]+)$ ]] || return 1
  song=${BASH_REMATCH[1]}
  case $1 in
    play | stop) echo 1 ;;
    forward) if [ "$song" -lt "$count" ]; then echo 2; else echo 0; fi ;;
    back) if [ "$song" -gt 1 ]; then echo 2; else echo 0; fi ;;
  esac
}
