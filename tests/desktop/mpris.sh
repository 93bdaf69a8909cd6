#!/usr/bin/env bash
# The whole program as a media player on a private session bus, driven and followed by playerctl
# (and dbus-send where a call must reach the program whatever playerctl thinks of it), flooded with
# commands by several clients at once, under a virtual X server with a window manager, its sound
# captured through SDL's disk driver.
#   mpris.sh BUILD_DIR
set -uo pipefail
# shellcheck source=../app/e2e_lib.sh
. "$(dirname "$0")/../app/e2e_lib.sh" "$1"

name=org.mpris.MediaPlayer2.zoq_sonavell
bus_pid=
trap 'cleanup; [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null' EXIT

# start_bus: a private session bus for this script and the programs it starts.
start_bus() {
  dbus-daemon --session --fork --nopidfile --address="unix:path=$work/bus" \
    --print-address=3 --print-pid=4 3>"$work/bus.address" 4>"$work/bus.pid"
  DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus.address")
  export DBUS_SESSION_BUS_ADDRESS
  bus_pid=$(head -n 1 "$work/bus.pid")
}

listed() { playerctl -l 2>/dev/null | grep -qx "$1"; }
pc() { playerctl -p zoq_sonavell "$@" 2>/dev/null; }
# call METHOD [BUS_NAME]: a method of the player's Player interface, waiting for its answer.
call() {
  dbus-send --session --print-reply --dest="${2:-$name}" /org/mpris/MediaPlayer2 "$1" >/dev/null
}
property() {
  dbus-send --session --print-reply=literal --dest="$name" /org/mpris/MediaPlayer2 \
    org.freedesktop.DBus.Properties.Get "string:$1" "string:$2" | tr -s ' ' | sed 's/^ //; s/ $//'
}
is() { [ "$1" = "$2" ] || { echo "# expected '$2', got '$1'"; return 1; }; }
calls_since() { calls | tail -n "+$(($1 + 1))"; }
call_count() { calls | wc -l; }
# calls_grew_by N LINES: since the call log held N calls it has grown by exactly LINES (none when
# LINES is empty). The commands here return once the program has answered, after the handler ran.
calls_grew_by() {
  local lines=0
  [ -n "$2" ] && lines=$(wc -l <<<"$2")
  until_true 20 bash -c '[ "$(wc -l <"$1")" -ge "$2" ]' _ "$work/calls.log" "$(($1 + lines))"
  is "$(calls_since "$1")" "$2"
}
bus_thread() { grep -qx zoq-bus /proc/"$pid"/task/*/comm 2>/dev/null; }
in_file() { grep -qxF "$2" "$1"; }
# said_nothing: the program wrote nothing to stderr but SDL's own notice of its disk driver (and,
# in the AddressSanitizer build, the leak checker's count of the suppressions it used).
said_nothing() {
  local said
  said=$(grep -vE '^CRITICAL: ( Writing to file \[.*\]\.|You are using the SDL disk i/o audio driver!)$' "$work/stderr" |
    grep -vE '^(-+|Suppressions used:| *count +bytes +template| +[0-9]+ +[0-9]+ .*)$')
  is "$said" ""
}

start_bus

# --- on the bus at start, driven with the guards at both ends, and heard -------------------------
if start "$build"; then
  check "playerctl -l lists the player" until_true 20 listed zoq_sonavell
  check "the bus is served on the main loop, with no thread of its own" bash -c '! grep -qx zoq-bus /proc/"$1"/task/*/comm' _ "$pid"
  check "at start the status is Stopped" is "$(pc status)" Stopped
  check "at start the title is song 1's, in UTF-8" is "$(pc metadata title)" "rostiga räcken"
  check "at start the artist is song 1's" is "$(pc metadata artist)" vintu
  check "the album is the disk" is "$(pc metadata album)" "ZOQ Sonavell #1"
  check "the track is number 1 with its own id" \
    is "$(pc metadata --format '{{xesam:trackNumber}} {{mpris:trackid}}')" "1 '/net/zoq/sonavell/song/1'"
  length=$(pc metadata mpris:length)
  expected_length=$(openmpt123 --info "$songs/vintu-rost.xm" 2>/dev/null |
    sed -n 's/^Duration\.*: *\([0-9]*\):\([0-9.]*\).*/\1 \2/p' | awk '{ printf "%d", ($1 * 60 + $2) * 1000000 }')
  echo "# mpris:length $length, openmpt123 says $expected_length"
  check "the length is the song's, in microseconds" \
    bash -c '[ -n "$1" ] && [ -n "$2" ] && d=$(($1 - $2)) && [ "${d#-}" -le 1000 ]' _ "$length" "$expected_length"
  check "the build tree has no cover" is "$(pc metadata mpris:artUrl)" ""
  check "Identity is the disk's name" is "$(property org.mpris.MediaPlayer2 Identity)" "variant ZOQ Sonavell #1"
  check "DesktopEntry is the application id" is "$(property org.mpris.MediaPlayer2 DesktopEntry)" "variant net.zoq.sonavell"
  check "it can raise and quit and has no track list" is \
    "$(for p in CanRaise CanQuit HasTrackList; do property org.mpris.MediaPlayer2 $p; done | tr '\n' ' ')" \
    "variant boolean true variant boolean true variant boolean false "
  check "it can play, pause and be controlled, not seek" is \
    "$(for p in CanPlay CanPause CanControl CanSeek; do property org.mpris.MediaPlayer2.Player $p; done | tr '\n' ' ')" \
    "variant boolean true variant boolean true variant boolean true variant boolean false "
  check "rates and volume are 1.0" is \
    "$(for p in Rate MinimumRate MaximumRate Volume; do property org.mpris.MediaPlayer2.Player $p; done | tr '\n' ' ')" \
    "variant double 1 variant double 1 variant double 1 variant double 1 "
  check "at song 1 it can go on, not back" is \
    "$(property org.mpris.MediaPlayer2.Player CanGoNext; property org.mpris.MediaPlayer2.Player CanGoPrevious)" \
    "variant boolean true"$'\n'"variant boolean false"

  playerctl -p zoq_sonavell --follow metadata --format '{{xesam:trackNumber}} {{title}} | {{artist}}' \
    >>"$work/follow.metadata" 2>/dev/null &
  follow_metadata=$!
  playerctl -p zoq_sonavell --follow status >>"$work/follow.status" 2>/dev/null &
  follow_status=$!
  check "playerctl --follow starts from song 1" until_true 20 in_file "$work/follow.metadata" "1 rostiga räcken | vintu"

  n=$(call_count)
  call org.mpris.MediaPlayer2.Player.Previous
  check "Previous at song 1 does nothing" calls_grew_by "$n" ""
  check "Previous at song 1 keeps song 1" is "$(pc metadata xesam:trackNumber)" 1

  n=$(call_count)
  pc play
  check "play plays song 1" calls_grew_by "$n" "FMUSIC_PlaySong song1"
  check "the status follows to Playing" until_true 20 in_file "$work/follow.status" Playing
  check "the sound device receives song 1 sample for sample" \
    until_true 60 "$matches" "$work/capture.raw" "$songs/vintu-rost.xm" 30000

  check "while song 1 plays, its position lies within it" bash -c \
    'awk -v p="$(playerctl -p zoq_sonavell position)" -v l="$1" "BEGIN { exit !(p > 0 && p * 1000000 <= l) }"' _ "$length"

  n=$(call_count)
  pc play-pause
  check "play-pause while playing stops" calls_grew_by "$n" "FMUSIC_StopSong song1"
  check "a stopped song's position is 0" is "$(pc position)" 0.000000
  check "the status is Stopped, never Paused" is "$(pc status)" Stopped
  n=$(call_count)
  pc play-pause
  check "play-pause while stopped plays" calls_grew_by "$n" "FMUSIC_PlaySong song1"
  n=$(call_count)
  pc pause
  check "pause stops" calls_grew_by "$n" "FMUSIC_StopSong song1"
  check "after pause the status is Stopped" is "$(pc status)" Stopped

  n=$(call_count)
  pc next
  check "next stops song 1 and starts song 2 at once" calls_grew_by "$n" $'FMUSIC_StopSong song1\nFMUSIC_PlaySong song2'
  check "next shows song 2" is "$(pc metadata --format '{{xesam:trackNumber}} {{title}} {{status}}')" "2 vita stenen Playing"
  check "playerctl --follow sees song 2" until_true 20 in_file "$work/follow.metadata" "2 vita stenen | vintu"
  n=$(call_count)
  pc previous
  check "previous stops song 2 and starts song 1" calls_grew_by "$n" $'FMUSIC_StopSong song2\nFMUSIC_PlaySong song1'
  n=$(call_count)
  pc stop
  check "stop stops song 1" calls_grew_by "$n" "FMUSIC_StopSong song1"

  # The window's own buttons, followed on the bus.
  : >"$work/follow.metadata"
  click forward
  check "playerctl --follow sees the window's Forward" until_true 20 in_file "$work/follow.metadata" "2 vita stenen | vintu"
  click forward
  check "... and the next one, with two artists" \
    until_true 20 in_file "$work/follow.metadata" "3 late train | dorrum, kessifon"
  click back
  check "playerctl --follow sees the window's Back" until_true 20 in_file "$work/follow.metadata" "2 vita stenen | vintu"
  check "the window's Back is followed as Playing" is "$(pc status)" Playing

  n=$(call_count)
  for _ in $(seq 11); do pc next; done
  expected=
  for s in $(seq 2 12); do expected+="FMUSIC_StopSong song$s"$'\n'"FMUSIC_PlaySong song$((s + 1))"$'\n'; done
  check "eleven nexts reach song 13" calls_grew_by "$n" "${expected%$'\n'}"
  check "song 13 is shown" is "$(pc metadata --format '{{xesam:trackNumber}} {{artist}} - {{title}}')" "13 vintu - tomtar vid brasan"
  check "at song 13 it can go back, not on" is \
    "$(property org.mpris.MediaPlayer2.Player CanGoNext; property org.mpris.MediaPlayer2.Player CanGoPrevious)" \
    "variant boolean false"$'\n'"variant boolean true"
  n=$(call_count)
  call org.mpris.MediaPlayer2.Player.Next
  check "Next at song 13 does nothing" calls_grew_by "$n" ""
  check "Next at song 13 keeps song 13" is "$(pc metadata xesam:trackNumber)" 13

  # Raise: the minimised window comes back to the front.
  xdotool windowminimize "$wid"
  check "the window can be minimised" until_true 20 bash -c '[ "$(xwininfo -id "$1" | sed -n "s/.*Map State: //p")" = IsUnMapped ]' _ "$wid"
  call org.mpris.MediaPlayer2.Raise
  check "Raise shows the minimised window again" until_true 20 bash -c '[ "$(xwininfo -id "$1" | sed -n "s/.*Map State: //p")" = IsViewable ]' _ "$wid"
  check "Raise makes it the active window" until_true 20 bash -c '[ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]' _ "$wid"

  # A second instance takes the name with its process id.
  (cd "$build" && exec env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/second.raw" "$bin") 2>"$work/second.err" &
  second=$!
  check "a second instance is listed with its own name" until_true 30 listed "zoq_sonavell.instance$second"
  check "the first instance keeps the plain name" listed zoq_sonavell
  call org.mpris.MediaPlayer2.Quit "$name.instance$second"
  timeout 20 tail --pid="$second" -s 0.1 -f /dev/null
  wait "$second"
  check "Quit ends the second instance with exit code 0" is "$?" 0
  check "the first instance still answers" is "$(pc metadata xesam:trackNumber)" 13

  n=$(call_count)
  call org.mpris.MediaPlayer2.Quit
  finish
  check "Quit ends the program with exit code 0" is "$code" 0
  check "Quit frees every song and closes the library, like closing the window" \
    bash -c 'diff -u <(printf "%s\n" "$1") <(sed "s/ | .*//" "$2" | tail -n "+$(($3 + 1))")' _ "$(expected_end song)" \
    "$work/calls.log" "$n"
  check "the program said nothing" said_nothing
  check "the player has left the bus" until_true 20 bash -c '! playerctl -l 2>/dev/null | grep -q zoq_sonavell'
  kill "$follow_metadata" "$follow_status" 2>/dev/null
  wait "$follow_metadata" "$follow_status" 2>/dev/null
fi

# --- a flood of commands from several clients at once, and the memory once quiet -----------------
# Every command makes and lets go of decoders; made and let go by the thousand, they must not leave
# the heap grown. The resident size is compared once the player is stopped and quiet again, which
# is waited for as the size coming back (it falls when the freed memory is handed back), bounded.
# A sanitizer's allocator keeps freed memory on purpose, so there the size says nothing.
flood_clients=4
flood_commands=3000  # per client, at most
flood_seconds=5      # per client, at most
flood_slack_kb=5120
rss() { awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status"; }
# settled_rss: the resident size once two readings a second apart agree (or after 30 s).
settled_rss() {
  local last now
  last=$(rss)
  for _ in $(seq 30); do
    sleep 1
    now=$(rss)
    [ "$now" = "$last" ] && break
    last=$now
  done
  echo "$now"
}
rss_at_most() { [ "$(rss)" -le "$1" ]; }
# (The sanitizer's runtime is what e2e_lib.sh preloads beside the call log; a grep -q on ldd's
# output would end ldd early and fail the pipe.)
if [[ $preload == *san* ]]; then
  echo "# the flood is not measured in a sanitizer build"
elif start "$build"; then
  check "flood: the player is listed" until_true 20 listed zoq_sonavell
  # Stopped at song 2: songs 1 to 3 hold decoders, as many as any song in the middle has.
  n=$(call_count)
  pc next
  pc stop
  check "flood: before it, song 2 played and stopped" \
    calls_grew_by "$n" $'FMUSIC_StopSong song1\nFMUSIC_PlaySong song2\nFMUSIC_StopSong song2'
  before=$(settled_rss)
  n=$(call_count)
  clients=()
  for c in $(seq "$flood_clients"); do
    "$build/tests/desktop/bus_flood" "$flood_commands" "$flood_seconds" >"$work/flood.$c" 2>&1 &
    clients+=($!)
  done
  flood_ok=0
  for client in "${clients[@]}"; do wait "$client" || flood_ok=1; done
  check "flood: every client's commands were answered" is "$flood_ok" 0
  call org.mpris.MediaPlayer2.Player.Stop
  after=$(rss)
  plays=$(calls_since "$n" | grep -c '^FMUSIC_PlaySong')
  check "flood: the player started songs over and over" bash -c '[ "$1" -ge 100 ]' _ "$plays"
  check "flood: afterwards the player is stopped" is "$(pc status)" Stopped
  check "flood: once quiet, the resident size is back within 5 MB of before" \
    until_true 60 rss_at_most "$((before + flood_slack_kb))"
  echo "# flood: $(awk '{ n += $1 } END { print n }' "$work"/flood.*) commands from $flood_clients clients, $plays songs started;" \
    "resident size before $before kB, right after $after kB, once quiet $(rss) kB"
  close_window
  check "flood: then the program closes with exit code 0" is "$code" 0
  check "flood: and said nothing" said_nothing
fi

# --- the bus going away while the program runs ----------------------------------------------------
if start "$build"; then
  check "listed before the bus goes" until_true 20 listed zoq_sonavell
  kill -TERM "$bus_pid"
  bus_pid=
  check "once the bus has gone, its thread ends" until_true 20 bash -c '! grep -qx zoq-bus /proc/"$1"/task/*/comm 2>/dev/null' _ "$pid"
  n=$(call_count)
  click play
  check "the window still plays" calls_grew_by "$n" "FMUSIC_PlaySong song1"
  close_window
  check "and closes with exit code 0" is "$code" 0
  check "and said nothing" said_nothing
fi

# --- no session bus at all -----------------------------------------------------------------------
unset DBUS_SESSION_BUS_ADDRESS
mkdir -p "$work/runtime"
while IFS='|' read -r label address; do
  if [ "$address" = - ]; then
    run_env=(XDG_RUNTIME_DIR="$work/runtime")
  else
    run_env=(XDG_RUNTIME_DIR="$work/runtime" DBUS_SESSION_BUS_ADDRESS="$address")
  fi
  if start "$build" "${run_env[@]}"; then
    check "$label: no thread watches a bus" bash -c '! grep -qx zoq-bus /proc/"$1"/task/*/comm 2>/dev/null' _ "$pid"
    click play
    check "$label: the sound device receives song 1 sample for sample" \
      until_true 60 "$matches" "$work/capture.raw" "$songs/vintu-rost.xm" 30000
    click forward
    close_window
    check "$label: the program runs and closes with exit code 0" is "$code" 0
    check "$label: the library sees exactly what it sees with a bus" calls_are "$(expected_start
      printf '%s\n' 'FMUSIC_PlaySong song1' 'FMUSIC_StopSong song1' 'FMUSIC_PlaySong song2'; expected_end song)"
    check "$label: the program said nothing" said_nothing
  fi
done <<CASES
no bus address and no bus in the runtime folder|-
a bus address where nothing listens|unix:path=$work/no-such-bus
CASES

summary
