#!/usr/bin/env bash
# End-to-end tests of the real program: run it on a virtual X server with a window manager
# (see with-xvfb.sh), click it with xdotool, log its playback library calls through a preloaded
# shim, and capture its sound with SDL's disk audio driver.
#   e2e.sh BUILD_DIR
set -uo pipefail
# shellcheck source=e2e_lib.sh
. "$(dirname "$0")/e2e_lib.sh" "$1"

# --- start and close -------------------------------------------------------------------------
if start "$build"; then
  geometry=$("$probe" geometry "$wid")
  # The window manager sets the allowed actions once it has managed the window, and may
  # revise them as the window's size hints arrive: wait until they hold still.
  actions=
  for _ in $(seq 50); do
    sleep 0.2
    previous=$actions
    actions=$("$probe" actions "$wid")
    [ -n "$actions" ] && [ "$actions" = "$previous" ] && break
  done
  close_window
  check "closing the window ends the program with exit code 0" [ "$code" = 0 ]
  check "start and close make exactly the library's start and shutdown calls" \
    calls_are "$(expected_start; expected_end song)"
  check "all exceptions are masked at every library call" control_word_masked_at_every_call
  check "client area is 280 x 117" grep -qx 'client 280 117' <<<"$geometry"
  check "outer top-left corner is at (763, 448)" grep -qx 'outer 763 448' <<<"$geometry"
  echo "# allowed actions: $(tr '\n' ' ' <<<"$actions")"
  [ -n "$actions" ] || echo "# window manager: $(xprop -root _NET_SUPPORTING_WM_CHECK 2>&1)"
  check "the window can be minimized and closed" \
    bash -c 'grep -qx _NET_WM_ACTION_MINIMIZE <<<"$1" && grep -qx _NET_WM_ACTION_CLOSE <<<"$1"' _ "$actions"
  check "the window can be neither maximized nor resized" \
    bash -c '! grep -qE "_NET_WM_ACTION_(MAXIMIZE|RESIZE)" <<<"$1"' _ "$actions"
fi

# --- SIGTERM -----------------------------------------------------------------------------------
if start "$build"; then
  click play
  logged_lines 15
  kill -TERM "$pid"
  finish
  check "SIGTERM ends the program with exit code 0" [ "$code" = 0 ]
  check "SIGTERM frees the playing song unstopped and closes the library" \
    calls_are "$(expected_start; echo 'FMUSIC_PlaySong song1'; expected_end song)"
fi

# --- SIGINT, SIGHUP, and signals in the middle of a fade ----------------------------------------
# Each: the signal, the clicks before it, and the call (as logged) right after which the program
# sends it to itself, or "-" for a signal from outside once the clicks are done. A stop or a song
# change starts a fade, so a signal right after one finds the fade under way.
while read -r signal clicks after; do
  trigger=()
  when="after $clicks"
  if [ "$after" != - ]; then
    when="right after $after"
    trigger=("ZOQ_SIGNAL_AFTER=$after|$(kill -l "$signal")")
  fi
  if start "$build" "${trigger[@]}"; then
    expected=$(expected_start)
    for c in ${clicks//,/ }; do
      click "$c"
      case $c in
        play) expected+=$'\nFMUSIC_PlaySong song1' ;;
        stop) expected+=$'\nFMUSIC_StopSong song1' ;;
        forward) expected+=$'\nFMUSIC_StopSong song1\nFMUSIC_PlaySong song2' ;;
      esac
    done
    [ "$after" = - ] && kill "-$signal" "$pid"
    finish
    check "SIG$signal $when ends the program with exit code 0" [ "$code" = 0 ]
    check "SIG$signal $when frees every song and closes the library" \
      calls_are "$expected"$'\n'"$(expected_end song)"
  fi
done <<'CASES'
INT play -
HUP play -
INT play,stop FMUSIC_StopSong song1
HUP play,stop FMUSIC_StopSong song1
HUP play,forward FMUSIC_PlaySong song2
TERM play,forward FMUSIC_PlaySong song2
CASES

# --- no display --------------------------------------------------------------------------------
(cd "$build" && exec env -u DISPLAY -u WAYLAND_DISPLAY ZOQ_CALL_LOG="$work/nodisplay.log" LD_PRELOAD="$preload" "$bin") \
  2>"$work/nodisplay.err"
code=$?
check "without a display the program exits non-zero" [ "$code" != 0 ]
check "without a display the program says so on stderr" grep -qi 'display' "$work/nodisplay.err"
check "without a display no song is loaded" [ ! -s "$work/nodisplay.log" ]

# --- no data folder ----------------------------------------------------------------------------
mkdir -p "$work/empty"
if start "$work/empty"; then
  click forward
  click play
  close_window
  check "without data/ the program still runs and closes with exit code 0" [ "$code" = 0 ]
  check "without data/ every song is a null handle passed on as it is" \
    calls_are "$(expected_start; printf '%s\n' 'FMUSIC_StopSong null' 'FMUSIC_PlaySong null' 'FMUSIC_PlaySong null'; expected_end null)"
fi

# --- play is heard -----------------------------------------------------------------------------
if start "$build"; then
  click play
  until_true 30 heard vintu-rost 30000
  close_window
  check "play then close: exit code 0" [ "$code" = 0 ]
  check "play plays song 1" calls_are "$(expected_start; echo 'FMUSIC_PlaySong song1'; expected_end song)"
  check "the sound device receives song 1 sample for sample" \
    "$matches" "$work/capture.raw" "$songs/vintu-rost.xm" 30000
fi

# --- forward changes song and title --------------------------------------------------------------
if start "$build"; then
  "$probe" shot "$wid" "$work/before.ppm"
  click forward
  until_true 30 heard vintu-kraka 30000
  "$probe" shot "$wid" "$work/after.ppm"
  close_window
  check "forward stops song 1 and plays song 2" \
    calls_are "$(expected_start; printf '%s\n' 'FMUSIC_StopSong song1' 'FMUSIC_PlaySong song2'; expected_end song)"
  check "the sound device receives song 2 sample for sample" \
    "$matches" "$work/capture.raw" "$songs/vintu-kraka.xm" 30000
  check "the title label shows a new title" [ "$("$probe" differ "$work/before.ppm" "$work/after.ppm" 9 96 150 13)" -gt 20 ]
  check "nothing outside the label changes" [ "$("$probe" differ "$work/before.ppm" "$work/after.ppm" 0 0 280 95)" = 0 ]
fi

# --- stepping to the end and back ------------------------------------------------------------------
if start "$build"; then
  for _ in $(seq 13); do click forward; done
  "$probe" shot "$wid" "$work/at13.ppm"
  click back
  close_window
  expected=$(expected_start
    for n in $(seq 12); do echo "FMUSIC_StopSong song$n"; echo "FMUSIC_PlaySong song$((n + 1))"; done
    echo "FMUSIC_StopSong song13"; echo "FMUSIC_PlaySong song12"
    expected_end song)
  check "twelve forwards reach song 13, a thirteenth does nothing, back returns to 12" calls_are "$expected"
fi

# --- song files deleted or replaced while the program runs ----------------------------------------
# The songs are read whole at start: what happens to the files afterwards changes nothing.
copy=$work/copy
mkdir -p "$copy" && cp -r "$songs" "$copy/data"
if start "$copy"; then
  rm -r "$copy/data"
  click play
  until_true 30 heard vintu-rost 30000
  close_window
  check "with data/ deleted after start, play still plays song 1" \
    calls_are "$(expected_start; echo 'FMUSIC_PlaySong song1'; expected_end song)"
  check "with data/ deleted after start, the sound device receives song 1 sample for sample" \
    "$matches" "$work/capture.raw" "$songs/vintu-rost.xm" 30000
fi
mkdir -p "$copy" && cp -r "$songs" "$copy/data"
if start "$copy"; then
  # Overwritten in place, the same files with other contents: song 2 becomes song 13.
  for f in "$copy"/data/*.xm; do cat "$songs/vintu-brasa.xm" >"$f"; done
  click forward
  until_true 30 heard vintu-kraka 30000
  close_window
  check "with every song file overwritten after start, forward still plays song 2 sample for sample" \
    "$matches" "$work/capture.raw" "$songs/vintu-kraka.xm" 30000
fi

# --- the mouse rules ---------------------------------------------------------------------------------
if start "$build"; then
  # A double click advances one song; a triple click two. Between them a click on Stop, away from
  # Forward, so that the triple click starts afresh however late the program handles it.
  xdotool mousemove --window "$wid" ${button[forward]} click --repeat 2 --delay 60 1
  logged_lines 16
  click stop
  logged_lines 17
  xdotool mousemove --window "$wid" ${button[forward]} click --repeat 3 --delay 60 1
  logged_lines 21
  # Press on Play, release on Stop: nothing. Right click on Play: nothing. Press off a button,
  # release on it: nothing. Each press is far from the one before it, so none counts as a
  # double click.
  xdotool mousemove --window "$wid" ${button[play]} mousedown 1 mousemove --window "$wid" ${button[stop]} mouseup 1
  xdotool mousemove --window "$wid" ${button[play]} click 3
  xdotool mousemove --window "$wid" 100 20 mousedown 1 mousemove --window "$wid" ${button[play]} mouseup 1
  # Leaving the button and coming back before the release still clicks.
  xdotool mousemove --window "$wid" ${button[stop]} mousedown 1 mousemove --window "$wid" 100 20 \
    mousemove --window "$wid" ${button[stop]} mouseup 1
  close_window
  expected=$(expected_start
    printf '%s\n' 'FMUSIC_StopSong song1' 'FMUSIC_PlaySong song2' 'FMUSIC_StopSong song2' \
      'FMUSIC_StopSong song2' 'FMUSIC_PlaySong song3' 'FMUSIC_StopSong song3' 'FMUSIC_PlaySong song4' \
      'FMUSIC_StopSong song4'
    expected_end song)
  check "mouse rules: double and triple clicks, drags, right button" calls_are "$expected"
fi

summary
