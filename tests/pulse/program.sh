#!/usr/bin/env bash
# The whole program on a private sound server, clicked like a user would: idle it keeps no
# stream, Play is heard as music, a server restart is heard again, Stop lets the stream go after
# the grace time, and closing still ends with exit code 0; with the server stopped, the window
# still comes and closing still ends it. Runs under with-xvfb.sh --wm and with-pulse.sh (see
# tests/pulse/CMakeLists.txt).
#   program.sh BUILD_DIR
set -uo pipefail
# shellcheck source=../program.sh
. "$(dirname "$0")/../program.sh"

build=$(cd "$1" && pwd)
bin=$build/zoq-sonavell
probe=$build/tests/app/x11_probe

work=$(mktemp -d)
pid=
rec=
cleanup() {
  [ -n "$rec" ] && kill "$rec" 2>/dev/null
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

now() { date +%s.%N; }
since() { awk -v a="$(now)" -v b="$1" 'BEGIN { printf "%.2f", a - b }'; }
# at_least A B: A >= B, for decimal numbers.
at_least() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a >= b) }'; }

# streams: "corked role" for each playback stream of the program.
streams() {
  local listing
  listing=$(pactl list sink-inputs 2>/dev/null) || { echo "no answer"; return; }
  awk -v pid="$pid" '
    /^Sink Input #/ { if (mine) print corked, role; mine = 0; corked = "?"; role = "none" }
    /^\tCorked: / { corked = $2 }
    /media.role = / { role = $3; gsub(/"/, "", role) }
    /application.process.id = / { id = $3; gsub(/"/, "", id); mine = (id == pid) }
    END { if (mine) print corked, role }' <<<"$listing"
}
no_stream() { [ -z "$(streams)" ]; }
playing_as_music() { [ "$(streams)" = "no music" ]; }

# wait_until SECONDS COMMAND...: true once COMMAND succeeds, false if SECONDS pass first.
wait_until() {
  local bound=$1
  shift
  local give_up
  give_up=$(awk -v a="$(now)" -v b="$bound" 'BEGIN { printf "%.2f", a + b }')
  until "$@"; do
    at_least "$(now)" "$give_up" && return 1
    sleep 0.1
  done
}

record() {
  [ -n "$rec" ] && kill "$rec" 2>/dev/null && wait "$rec" 2>/dev/null
  : >"$work/rec.raw"
  parec -d "$ZOQ_PULSE_SINK.monitor" --latency-msec="$ZOQ_PAREC_LATENCY" --raw --format=float32le --rate=44100 --channels=2 \
    >"$work/rec.raw" &
  rec=$!
}
# heard: the recording holds something louder than the faintest sound.
heard() {
  local peak
  peak=$(sox -t raw -r 44100 -e floating-point -b 32 -c 2 "$work/rec.raw" -n stat 2>&1 |
    awk '/Maximum amplitude/ { print $3 }')
  [ -n "$peak" ] && at_least "$peak" 0.01
}

declare -A button=([back]="170 100" [stop]="200 100" [play]="230 100" [forward]="260 100")
click() {
  # shellcheck disable=SC2086
  xdotool mousemove --window "$wid" ${button[$1]} click 1
}

(cd "$build" && exec "$bin") 2>"$work/stderr" &
pid=$!
started=$(now)
if ! wait_for_window; then
  check "a window appears" false
  cat "$work/stderr"
  exit 1
fi

check "idle after the grace time, no stream of the program is left" wait_until 30 no_stream
echo "# the stream went $(since "$started") s after the start"
check "... and not before the grace time" at_least "$(since "$started")" 3

record
click play
check "after Play the program's stream plays, with the role music" wait_until 20 playing_as_music
check "after Play the song is heard" wait_until 20 heard

"$ZOQ_PULSE_CTL" restart
back=$(now)
record
check "after a restart of the server the song is heard again" wait_until 20 heard
echo "# heard again within $(since "$back") s of the server's return (checked every 0.1 s)"
check "after the restart the stream is there again, as music" wait_until 20 playing_as_music

# Taken before the click, which the program may act on before xdotool returns.
stopped=$(now)
click stop
check "after Stop and the grace time no stream is left" wait_until 30 no_stream
echo "# the stream went $(since "$stopped") s after Stop"
check "... and not before the grace time" at_least "$(since "$stopped")" 3

"$probe" close "$wid"
wait_for_exit 20
check "closing ends the program with exit code 0" [ "$code" = 0 ]

# A server that is there but stopped (SIGSTOP) holds neither the start nor the end: the program
# waits about a second for it each time. The bounds leave room for a loaded machine; a program
# that waits for the server's own timeouts takes 30 s and more.
"$ZOQ_PULSE_CTL" freeze
(cd "$build" && exec "$bin") 2>"$work/stderr" &
pid=$!
started=$(now)
if wait_for_window; then
  took=$(since "$started")
  echo "# with the server stopped, the window appeared $took s after the start"
  check "with the server stopped, the window appears within 10 s" at_least 10 "$took"
  click play
  closing=$(now)
  "$probe" close "$wid"
  wait_for_exit 20
  took=$(since "$closing")
  echo "# with the server stopped, the program ended $took s after the close"
  check "with the server stopped, closing ends the program with exit code 0" [ "$code" = 0 ]
  check "... within 10 s" at_least 10 "$took"
else
  check "with the server stopped, a window appears" false
fi
"$ZOQ_PULSE_CTL" thaw

summary
