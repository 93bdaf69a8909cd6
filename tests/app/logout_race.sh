#!/usr/bin/env bash
# The logout race: the session ends the program and its X server at the same moment. Each round
# runs the program on its own Xvfb with a window manager and, at one stage of its life, sends it
# SIGTERM and kills the X server, in one order or the other or both at once. Every round must end
# the program by itself: a process still alive at the bound fails the round, naming it. Where the
# program ends, every song it loaded is freed and the library closed; exit code 0 with nothing on
# stderr about the display, or 1 saying the display was lost, by which came first for the
# program; where the order is certain, the code must be that one.
#   logout_race.sh BUILD_DIR [ROUNDS_PER_CASE]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ "${1:-}" != --round ]; then
  build=$1
  repeats=${2:-2}
  total=0
  bad=0
  # stage order expected-code ("-" where either is right)
  cases=$(cat <<'CASES'
startup signal,x -
startup x,signal -
loading signal,x -
loading x,signal -
loading both -
running signal,x -
running x,signal -
running both -
fade signal,x -
fade x,signal -
fade both -
shutdown signal,x 0
shutdown close,x 0
shutdown x,signal 1
shutdown both 0
CASES
)
  for repeat in $(seq "$repeats"); do
    while read -r stage order want; do
      total=$((total + 1))
      if ! "$here/../with-xvfb.sh" --wm -- "$0" --round "$build" "$stage" "$order" "$want"; then
        echo "not ok - round $total (repeat $repeat): $stage, $order"
        bad=$((bad + 1))
      fi
    done <<<"$cases"
  done
  echo "$((total - bad)) of $total rounds passed"
  [ "$bad" = 0 ]
  exit
fi

shift
# shellcheck source=e2e_lib.sh
. "$here/e2e_lib.sh" "$1"
stage=$2
order=$3
want=$4
xvfb=$ZOQ_XVFB_PID
name="$stage, $order"

# launch [NAME=VALUE...]: starts the program without waiting for its window.
launch() {
  rm -f "$work/calls.log" "$work/stderr"
  (cd "$build" && exec env --default-signal=INT ZOQ_CALL_LOG="$work/calls.log" LD_PRELOAD="$preload" \
      SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/capture.raw" "$@" "$bin") 2>"$work/stderr" &
  pid=$!
}

# Kills from this script, in the order asked; "both" sends them together.
signal_and_x() {
  case $order in
    signal,x) kill -TERM "$pid"; kill -KILL "$xvfb" ;;
    x,signal) kill -KILL "$xvfb"; kill -TERM "$pid" ;;
    both)
      kill -TERM "$pid" &
      local one=$!
      kill -KILL "$xvfb" &
      wait "$one" "$!"
      ;;
  esac
}

# The same from inside the program, right after a library call returns (see call_log_shim.cpp).
after() {
  case $order in
    signal,x) echo "ZOQ_SIGNAL_AFTER=$1|15;$1|9|$xvfb" ;;
    x,signal|both) echo "ZOQ_SIGNAL_AFTER=$1|9|$xvfb;$1|15" ;;
  esac
}

case $stage in
  startup)
    launch
    # 10 ms from the moment the program holds the termination signals (SIGTERM's bit in its
    # blocked set), which is before any library it links has started. Until then, while the
    # dynamic loader maps those libraries, nothing of the program runs to catch a signal.
    for _ in $(seq 4000); do
      blocked=$(awk '/^SigBlk:/ { print $2 }' "/proc/$pid/status" 2>/dev/null)
      [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$bin" ] && [ -n "$blocked" ] &&
        (( 0x$blocked & 0x4000 )) && break
      sleep 0.002
    done
    sleep 0.01
    signal_and_x
    ;;
  loading)
    launch "$(after 'FMUSIC_LoadSong data\vintu-lada.xm')"
    ;;
  running)
    start "$build" || exit 1
    click play
    signal_and_x
    ;;
  fade)
    start "$build" "$(after 'FMUSIC_StopSong song1')" || exit 1
    click play
    xdotool mousemove --window "$wid" ${button[stop]} click 1
    ;;
  shutdown)
    # The end is asked for first; the rest comes while the songs are being freed.
    case $order in
      signal,x) start "$build" "ZOQ_SIGNAL_AFTER=FMUSIC_FreeSong song1|9|$xvfb" ;;
      close,x) start "$build" "ZOQ_SIGNAL_AFTER=FMUSIC_FreeSong song1|9|$xvfb" ;;
      x,signal) start "$build" "ZOQ_SIGNAL_AFTER=FMUSIC_FreeSong song1|15" ;;
      both) start "$build" "ZOQ_SIGNAL_AFTER=FMUSIC_FreeSong song2|9|$xvfb;FMUSIC_FreeSong song2|15" ;;
    esac || exit 1
    click play
    case $order in
      signal,x) kill -TERM "$pid" ;;
      close,x) "$probe" close "$wid" ;;
      x,signal) kill -KILL "$xvfb" ;;
      both) "$probe" close "$wid" ;;
    esac
    ;;
esac

begun=$(date +%s%N)
# Far beyond any orderly end, even under a sanitizer on a busy machine; only a hang reaches it.
wait_for_exit 30
echo "# $name: exit code $code, $(( ($(date +%s%N) - begun) / 1000000 )) ms after the last step"

check "$name: the program ends by itself, exit code 0 or 1" bash -c '[ "$1" = 0 ] || [ "$1" = 1 ]' _ "$code"
if [ "$code" = 1 ]; then
  check "$name: exit code 1 says why" grep -q 'display' "$work/stderr"
elif [ "$code" = 0 ]; then
  check "$name: exit code 0 says nothing of the display" bash -c '! grep -q "display" "$1"' _ "$work/stderr"
fi
[ "$want" = - ] || check "$name: exit code $want" [ "$code" = "$want" ]
if [ -s "$work/calls.log" ]; then
  check "$name: every song is freed and the library closed" \
    diff -u <(expected_end song) <(calls | tail -n 14)
fi
[ "$failed" = 0 ] || sed 's/^/# stderr: /' "$work/stderr"
summary
