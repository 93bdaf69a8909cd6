#!/usr/bin/env bash
# What the program does when its display misbehaves or its start is hostile, one row of the table
# each, every row on its own Xvfb with a window manager: it ends with the exit code given (every
# song freed, the library closed) or, for the screens, shows its whole window inside the screen.
# The second table holds the limits a process can be started under (address space, descriptors)
# and sound outputs named that cannot work: either everything works or stderr says what did not.
#   display_cases.sh BUILD_DIR [display|limits]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ "${1:-}" != --case ]; then
  build=$1
  table=${2:-display}
  bad=0
  total=0
  # case screen[,screen...]: with several, DISPLAY names the last
  while read -r name screens; do
    total=$((total + 1))
    screen_args=()
    for screen in ${screens//,/ }; do screen_args+=(--screen "$screen"); done
    "$here/../with-xvfb.sh" --wm "${screen_args[@]}" -- "$0" --case "$build" "$name" || {
      echo "not ok - case $name"
      bad=$((bad + 1))
    }
  done < <(sed -n "/^CASES $table\$/,/^END\$/{/^CASES\|^END/d;p}" "$0")
  echo "$((total - bad)) of $total cases passed"
  [ "$bad" = 0 ] && [ "$total" -gt 0 ]
  exit
fi

: <<'TABLES'
CASES display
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
x-refuses-sdl-twice 1280x1024x24
term-while-x-refuses 1280x1024x24
hung-session-bus 1280x1024x24
closed-std-descriptors 1280x1024x24
broken-stderr-disk-audio-lost-display 1280x1024x24
broken-stderr-lost-display 1280x1024x24
wayland 1280x1024x24
second-screen-24 1280x1024x24,1280x1024x24
second-screen-16 1280x1024x24,1280x1024x16
second-screen-refused 1280x1024x24,1280x1024x16
xauthority-dev-zero 1280x1024x24
xauthority-fifo 1280x1024x24
xauthority-sparse-10G 1280x1024x24
fontconfig-dev-zero 1280x1024x24
fontconfig-sparse-10G 1280x1024x24
END
CASES limits
address-space-60M 1280x1024x24
address-space-64M 1280x1024x24
address-space-68M 1280x1024x24
address-space-72M 1280x1024x24
address-space-100M 1280x1024x24
address-space-200M 1280x1024x24
descriptors-16 1280x1024x24
descriptors-12 1280x1024x24
descriptors-13 1280x1024x24
output-file-dev-full 1280x1024x24
output-file-missing-folder 1280x1024x24
output-file-full-file-system 1280x1024x24
output-sdl-driver-garbage 1280x1024x24
output-sdl-pipewire-without-server 1280x1024x24
END
TABLES

shift
# shellcheck source=e2e_lib.sh
. "$here/e2e_lib.sh" "$1"
case_name=$2

# run_program ENV_ARGS...: runs the program in place of this shell, through env with the arguments
# given, under the limits in $limits (ulimit's arguments), if any.
limits=
run_program() {
  # shellcheck disable=SC2086
  [ -z "$limits" ] || ulimit $limits || exit 99
  cd "$build" && exec env --default-signal=INT ZOQ_CALL_LOG="$work/calls.log" LD_PRELOAD="$preload" \
    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/capture.raw" "$@" "$bin"
}

# launch ENV_ARGS...: starts the program, stderr to a file, without waiting.
launch() {
  rm -f "$work/calls.log" "$work/stderr" "$work/capture.raw"
  run_program "$@" 2>"$work/stderr" &
  pid=$!
}

# launch_broken_stderr ENV_ARGS...: starts it with stderr a pipe whose reader has gone.
launch_broken_stderr() {
  rm -f "$work/calls.log" "$work/stderr" "$work/capture.raw" "$work/pipe"
  mkfifo "$work/pipe"
  local reader writer
  exec {reader}<>"$work/pipe"
  exec {writer}>"$work/pipe"
  exec {reader}<&-
  run_program "$@" 2>&"$writer" &
  pid=$!
  exec {writer}>&-
}

# launch_closed ENV_ARGS...: starts it with descriptors 0, 1 and 2 closed.
launch_closed() {
  rm -f "$work/calls.log" "$work/stderr" "$work/capture.raw"
  run_program "$@" <&- >&- 2>&- &
  pid=$!
}

# std_descriptors: where descriptors 0, 1 and 2 of the program lead, on one line.
std_descriptors() { readlink "/proc/$pid/fd/0" "/proc/$pid/fd/1" "/proc/$pid/fd/2" | paste -sd " "; }

# played_then_term: Play is handled, SIGTERM ends the program in order with exit code 0.
played_then_term() {
  click play
  check "$case_name: Play reaches the library" logged_lines 15
  kill -TERM "$pid"
  ends_with 0
}

# said: what the program wrote to stderr, less SDL's notice of its disk driver (at every opening).
said() { grep -v '^CRITICAL: ' "$work/stderr"; }
# heard_or_said SONG LINES: SONG is heard sample for sample, or the program has said more than
# LINES lines.
heard_or_said() { heard "$1" 20000 || [ "$(said | wc -l)" -gt "$2" ]; }
# silent_tail: the end of the capture is silence.
silent_tail() { [ "$(tail -c 8192 "$work/capture.raw" | tr -d '\0' | wc -c)" = 0 ]; }
# said_short_of_descriptors WORD...: a line of stderr names one of the WORDs and the lack of
# descriptors.
said_short_of_descriptors() {
  local word
  for word in "$@"; do
    said | grep -i -- "$word" | grep -Eqi 'too few|descriptor|open files' && return 0
  done
  return 1
}
# play_or_short: the click on Play reached the library, or the program has said that it is short
# of descriptors (with none left, a click need not get through).
play_or_short() { logged_lines 15 || said_short_of_descriptors sound song bus; }
# said_once: no line on stderr is there twice.
said_once() { [ -z "$(said | sort | uniq -d)" ]; }
# on_bus: the program's name is on its session bus.
on_bus() {
  dbus-send --bus="$bus_address" --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.ListNames 2>/dev/null | grep -q org.mpris.MediaPlayer2.zoq_sonavell
}

# status_is STATUS: the bus gives the player's PlaybackStatus as STATUS.
status_is() {
  dbus-send --bus="$bus_address" --print-reply --dest=org.mpris.MediaPlayer2.zoq_sonavell /org/mpris/MediaPlayer2 \
    org.freedesktop.DBus.Properties.Get string:org.mpris.MediaPlayer2.Player string:PlaybackStatus 2>/dev/null |
    grep -q "\"$1\""
}
# last_announced_stopped: the last PlaybackStatus the bus announced, if any, is Stopped.
last_announced_stopped() {
  local last
  last=$(grep -A2 '"PlaybackStatus"' "$work/announced" | grep -o '"Playing"\|"Stopped"' | tail -n 1)
  [ -z "$last" ] || [ "$last" = '"Stopped"' ]
}
# wav_complete FILE: FILE holds more than a megabyte, all of it in its data, as its header says.
wav_complete() {
  local size data
  size=$(stat -c %s "$1")
  data=$(od -An -tu4 -j40 -N4 "$1" | tr -d ' ')
  [ "$size" -gt 1048576 ] && [ "$data" = $((size - 44)) ]
}
# says_once TEXT: exactly one line of stderr holds TEXT.
says_once() { [ "$(said | grep -cF -- "$1")" = 1 ]; }

# A sanitizer's runtime reserves far more address space than any limit here, and needs
# descriptors of its own (its checks of memory open a pipe; its reports go to stderr).
sanitized() { [[ $preload == *san* ]]; }

# ends_with CODE WHAT: the program ended by itself with CODE, having freed every song it loaded.
ends_with() {
  wait_for_exit 30
  check "$case_name: exit code $1 ($code)" [ "$code" = "$1" ]
  if [ -s "$work/calls.log" ]; then
    check "$case_name: every song freed and the library closed" diff -u <(expected_end song) <(calls | tail -n 14)
  fi
}

# ends_freeing CODE: the program ended by itself with CODE, freeing every song, loaded or not
# (a null handle), and closing the library.
ends_freeing() {
  wait_for_exit 30
  check "$case_name: exit code $1 ($code)" [ "$code" = "$1" ]
  check "$case_name: thirteen frees and the library closed" \
    diff -u <(expected_end null) <(calls | tail -n 14 | sed 's/^FMUSIC_FreeSong .*/FMUSIC_FreeSong null/')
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

# loop_waits: the program's main thread waits in its loop (on the X connection and its own
# descriptors), not in one library call on one descriptor.
loop_waits() {
  local call
  read -r -a call <"/proc/$pid/syscall" 2>/dev/null || return 1
  [ "$(cat "/proc/$pid/wchan" 2>/dev/null)" = do_sys_poll ] && [ $((call[2])) -ge 2 ]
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
    # The program maps its window after the songs load, which openbox would make viewable, waits
    # a bounded time for that, and goes on to its loop.
    check "$case_name: the loop runs, the window unmapped" until_true 30 loop_waits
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
    wait_for_window && first_frame && click play
    kill -KILL "$ZOQ_XVFB_PID"
    ends_with 1
    says "connection to the display was lost"
    ;;
  ignored-term-then-term)
    launch --ignore-signal=TERM
    wait_for_window && first_frame && click play
    kill -TERM "$pid"
    ends_with 0
    ;;
  blocked-term-lost-display)
    launch --block-signal=TERM
    wait_for_window && first_frame && click play
    kill -KILL "$ZOQ_XVFB_PID"
    ends_with 1
    says "connection to the display was lost"
    ;;
  blocked-term-then-term)
    launch --block-signal=TERM
    wait_for_window && first_frame && click play
    kill -TERM "$pid"
    ends_with 0
    ;;
  closed-by-another-client)
    start "$build" && click play
    xdotool windowclose "$wid"
    ends_with 1
    says "destroyed by another program"
    check "$case_name: that is all it says" \
      [ "$(said | grep '^zoq-sonavell: ')" = "zoq-sonavell: The window was destroyed by another program" ]
    ;;
  second-screen-*)
    # DISPLAY names screen 1 of the server, of 24 or 16 bits behind a screen 0 of 24: the window
    # opens there and shows what it shows on screen 0 (within the step of a 16-bit channel), plays
    # and ends in order.
    screen0=${DISPLAY%.*}.0
    if [ "$case_name" = second-screen-refused ]; then
      # Through XRandR, which this server's screens offer without a primary output, SDL puts the
      # window under the first screen's root: the server refuses it, and the program says so.
      launch SDL_VIDEO_X11_XRANDR=1
      ends_freeing 1
      says "Cannot open the window on screen 1 of the display \"$DISPLAY\""
      check "$case_name: no X error goes unexplained" bash -c '! grep -q "X error" "$1"' _ "$work/stderr"
    elif DISPLAY=$screen0 start "$build"; then
      DISPLAY=$screen0 "$probe" shot "$wid" "$work/screen0.ppm"
      DISPLAY=$screen0 close_window
      if start "$build"; then
        check "$case_name: the window is on screen 1" [ "$("$probe" screen "$wid")" = 1 ]
        "$probe" shot "$wid" "$work/screen1.ppm"
        tolerance=0
        [ "$case_name" = second-screen-16 ] && tolerance=8
        check "$case_name: it shows what it shows on screen 0" \
          [ "$("$probe" differ "$work/screen0.ppm" "$work/screen1.ppm" 0 0 280 117 "$tolerance")" = 0 ]
        click play
        check "$case_name: the first song is heard" until_true 30 heard vintu-rost 20000
        kill -TERM "$pid"
        ends_with 0
        check "$case_name: no X error" bash -c '! grep -q "X error" "$1"' _ "$work/stderr"
      fi
    fi
    ;;
  xauthority-*|fontconfig-*)
    # The file that XAUTHORITY or FONTCONFIG_FILE names is a device, a FIFO nobody writes, or a
    # sparse file of 10 GB, which the X client library or fontconfig would read for ever: it is
    # set aside, said once, and the window comes as without it.
    variable=XAUTHORITY
    [[ $case_name == fontconfig-* ]] && variable=FONTCONFIG_FILE
    case $case_name in
      *-dev-zero) file=/dev/zero ;;
      *-fifo) file=$work/fifo && mkfifo "$file" ;;
      *-sparse-10G) file=$work/sparse && truncate -s 10G "$file" ;;
    esac
    launch "$variable=$file"
    if wait_for_window; then
      first_frame
      said | grep -F -- "$variable" | grep -qF -- "$file"
      check "$case_name: stderr names $variable and the file" [ $? = 0 ]
      check "$case_name: and says it once" said_once
      played_then_term
    else
      check "$case_name: the window appears" false
      kill -KILL "$pid" 2>/dev/null
      wait_for_exit 5
    fi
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
  x-refuses-sdl-twice)
    # The server takes the program's first connection and refuses the next two, as a server busy
    # with other clients may: the video set-up is tried again, and the window comes.
    launch LD_PRELOAD="$preload $build/tests/app/libx_refusal_shim.so" ZOQ_REFUSE_X_OPENS=2
    if wait_for_window; then
      first_frame
      played_then_term
    else
      check "$case_name: the window appears" false
      ends_with 1
    fi
    ;;
  term-while-x-refuses)
    # The server refuses every connection of SDL's; a signal while the video set-up is still
    # being tried ends the program as a signal does, not as a display that cannot be opened.
    launch LD_PRELOAD="$preload $build/tests/app/libx_refusal_shim.so" ZOQ_REFUSE_X_OPENS=1000000 \
      ZOQ_REFUSE_X_LOG="$work/refusals"
    check "$case_name: the set-up is tried again" \
      until_true 20 bash -c '[ "$(wc -l <"$1" 2>/dev/null || echo 0)" -ge 2 ]' _ "$work/refusals"
    kill -TERM "$pid"
    ends_with 0
    check "$case_name: nothing is said of the display" bash -c '! grep -qi display "$1"' _ "$work/stderr"
    ;;
  hung-session-bus)
    # The session bus takes connections and never answers, as a desktop's bus may at log-in: the
    # window still comes, and the program still works and ends in order.
    private_bus
    kill -STOP "$bus_pid"
    started=$(date +%s.%N)
    launch DBUS_SESSION_BUS_ADDRESS="$bus_address"
    if wait_for_window; then
      echo "# $case_name: the window came after $(awk -v a="$(date +%s.%N)" -v b="$started" 'BEGIN { printf "%.2f", a - b }') s"
      first_frame
      played_then_term
    else
      check "$case_name: the window appears" false
    fi
    kill -CONT "$bus_pid"
    ;;
  wayland)
    # A Wayland session without X, driven over its session bus: the loop waits on the bus through
    # its watch thread, plays, steps forward and ends in order.
    # shellcheck source=../wayland.sh
    . "$here/../wayland.sh"
    if start_weston; then
      private_bus
      launch "${wayland_env[@]}" DBUS_SESSION_BUS_ADDRESS="$bus_address"
      player() {
        dbus-send --bus="$bus_address" --type=method_call --dest=org.mpris.MediaPlayer2.zoq_sonavell \
          /org/mpris/MediaPlayer2 "org.mpris.MediaPlayer2.Player.$1"
      }
      check "$case_name: on the bus" until_true 20 on_bus
      player Play
      check "$case_name: the first song is heard" until_true 20 heard vintu-rost 20000
      player Next
      check "$case_name: Next plays the second song" \
        until_true 20 grep -q '^FMUSIC_PlaySong song2 ' "$work/calls.log"
      kill -TERM "$pid"
      ends_freeing 0
      check "$case_name: the program reports no failure" bash -c '! grep -Eq "zoq-sonavell|Cannot" "$1"' _ "$work/stderr"
      stop_weston
    else
      check "$case_name: weston starts" false
    fi
    ;;
  closed-std-descriptors)
    # Started with standard input, output and error closed, on a session bus: the three stay on
    # /dev/null, no socket takes their numbers.
    private_bus
    launch_closed DBUS_SESSION_BUS_ADDRESS="$bus_address"
    if wait_for_window; then
      check "$case_name: descriptors 0 to 2 lead to /dev/null" [ "$(std_descriptors)" = "/dev/null /dev/null /dev/null" ]
      first_frame
      played_then_term
    else
      check "$case_name: the window appears" false
    fi
    ;;
  broken-stderr-*)
    # stderr is a pipe nobody reads any more: SDL's notice of its disk driver at start, and the
    # message at the end when the display is lost, are writes that fail, not deaths by SIGPIPE.
    # Without the disk driver, only the message at the end is written.
    if [ "$case_name" = broken-stderr-lost-display ]; then
      launch_broken_stderr SDL_AUDIODRIVER=dummy
    else
      launch_broken_stderr
    fi
    if wait_for_window; then
      first_frame && click play
      kill -KILL "$ZOQ_XVFB_PID"
      ends_with 1
    else
      check "$case_name: the window appears" false
    fi
    ;;
  address-space-*)
    if sanitized; then
      echo "# $case_name: skipped, a sanitizer's runtime needs more address space than that"
      summary
      exit
    fi
    megabytes=${case_name#address-space-}
    limits="-v $((${megabytes%M} * 1024))"
    launch
    if wait_for_window; then
      first_frame
      # Songs 1 to 4, each played on a capture of its own: either it is heard sample for sample,
      # or stderr says what did not work.
      for n in 1 2 3 4; do
        lines=$(said | wc -l)
        if [ "$n" = 1 ]; then
          click play
        else
          click stop
          # The old song's end has reached the capture: the new one starts on a silent one.
          until_true 20 silent_tail
          : >"$work/capture.raw"
          click forward
        fi
        song=${song_files[n - 1]}
        check "$case_name: song $n ($song) is heard, or stderr says why not" \
          until_true 30 heard_or_said "$song" "$lines"
      done
      kill -TERM "$pid"
      ends_freeing 0
      check "$case_name: nothing is said twice" said_once
    else
      ends_freeing 1
      says "memory"
    fi
    ;;
  descriptors-*)
    if sanitized; then
      echo "# $case_name: skipped, a sanitizer's runtime needs descriptors of its own"
      summary
      exit
    fi
    # Little room beside the window (the call log takes one descriptor more): what gets no
    # descriptor (the sound, the songs, the bus) is said, once.
    private_bus
    limits="-n ${case_name#descriptors-}"
    launch DBUS_SESSION_BUS_ADDRESS="$bus_address"
    if wait_for_window; then
      first_frame
      click play
      check "$case_name: Play reaches the library, or stderr says the descriptors ran short" play_or_short
      until_true 10 heard vintu-rost 20000 ||
        check "$case_name: no sound, and stderr says so" said_short_of_descriptors sound song
      until_true 10 on_bus ||
        check "$case_name: not on the bus, and stderr says so" said_short_of_descriptors bus
      kill -TERM "$pid"
      ends_freeing 0
      check "$case_name: nothing is said twice" said_once
    else
      check "$case_name: the window appears" false
    fi
    ;;
  output-*)
    # The output named cannot work: stderr says why, once, and after a Play the bus shows the
    # song stopped, as it last announced, instead of playing unheard.
    private_bus
    case $case_name in
      output-file-dev-full) named=(ZOQ_SOUND_OUTPUT=file:/dev/full) reason='/dev/full (No space left on device)' ;;
      output-file-missing-folder)
        named=(ZOQ_SOUND_OUTPUT=file:/nonexistent/dir/x.wav) reason='x.wav (No such file or directory)' ;;
      output-file-full-file-system)
        # A file system of its own, 2 MiB: the silence after the start-up's opening, then the song.
        mkdir "$work/small"
        if ! mount -t tmpfs -o size=2097152 zoq-test "$work/small" 2>/dev/null; then
          echo "# $case_name: skipped, no file system of its own can be mounted here"
          summary
          exit
        fi
        trap 'umount "$work/small"; cleanup' EXIT
        named=(ZOQ_SOUND_OUTPUT=file:"$work/small/x.wav") reason='x.wav has no room left (No space left on device): it keeps the ' ;;
      output-sdl-driver-garbage) named=(SDL_AUDIODRIVER=garbage) reason='no audio driver SDL has (garbage' ;;
      output-sdl-pipewire-without-server)
        mkdir -m 700 "$work/runtime"
        named=(SDL_AUDIODRIVER=pipewire XDG_RUNTIME_DIR="$work/runtime") reason='pipewire (named in SDL_AUDIODRIVER) does not play' ;;
    esac
    dbus-monitor --address "$bus_address" "type='signal',member='PropertiesChanged'" >"$work/announced" 2>/dev/null &
    monitor_pid=$!
    launch DBUS_SESSION_BUS_ADDRESS="$bus_address" "${named[@]}"
    if wait_for_window; then
      first_frame
      check "$case_name: on the bus" until_true 20 on_bus
      click play
      check "$case_name: Play reaches the library" logged_lines 15
      # Announced by itself first: asking the bus would have the program look again.
      check "$case_name: the bus last announced it stopped, if anything" until_true 30 last_announced_stopped
      check "$case_name: the bus shows the song stopped" until_true 30 status_is Stopped
      kill -TERM "$pid"
      ends_freeing 0
      check "$case_name: stderr says why" says_once "$reason"
      check "$case_name: nothing else is said" [ "$(said | grep -c "^$(basename "$bin"): ")" = 1 ]
      if [ -d "$work/small" ]; then
        check "$case_name: the file keeps what it recorded, its length filled in" wav_complete "$work/small/x.wav"
      fi
    else
      check "$case_name: the window appears" false
    fi
    kill "$monitor_pid" 2>/dev/null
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
