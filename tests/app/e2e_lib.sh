# Sourced by the end-to-end scripts: the program under test, its working files, starting and
# closing it, clicking it, reading its playback library calls, and counting checks.
#   . e2e_lib.sh BUILD_DIR
# shellcheck source=../program.sh
. "$(dirname "${BASH_SOURCE[0]}")/../program.sh"

build=$(cd "$1" && pwd)
bin=$build/zoq-sonavell
shim=$build/tests/app/libfmod_call_log.so
probe=$build/tests/app/x11_probe
matches=$build/tests/app/capture_matches
songs=$build/data
# In a sanitizer build the sanitizer's runtime has to be loaded before the shim.
preload="$(ldd "$bin" | awk '/lib(asan|tsan)\.so/ { print $3 }') $shim"

work=$(mktemp -d)
pid=
bus_pid=
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  if [ -n "$bus_pid" ]; then
    kill -CONT "$bus_pid" 2>/dev/null
    kill "$bus_pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# start DIR [NAME=VALUE...]: runs the program with DIR as its working folder and the variables
# given, and waits for its window. It starts with SIGINT at its default, as from a terminal or a
# desktop: a script's background job would otherwise inherit it ignored.
start() {
  local dir=$1
  shift
  rm -f "$work/calls.log" "$work/capture.raw" "$work/stderr"
  (cd "$dir" && exec env --default-signal=INT ZOQ_CALL_LOG="$work/calls.log" LD_PRELOAD="$preload" \
      SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/capture.raw" "$@" "$bin") 2>"$work/stderr" &
  pid=$!
  if ! wait_for_window; then
    # Counted as a failure here, so that a section skipped for it cannot pass unnoticed.
    check "a window appears (working folder $dir)" false
    cat "$work/stderr"
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    pid=
    return 1
  fi
  first_frame || check "the first frame reaches the screen" false
}

# first_frame: waits until window $wid shows what the program painted.
first_frame() { until_true 20 "$probe" painted "$wid"; }

# logged_lines N: waits until the program has made at least N playback library calls.
logged_lines() { until_true 20 bash -c '[ "$(wc -l <"$1" 2>/dev/null || echo 0)" -ge "$2" ]' _ "$work/calls.log" "$1"; }

# heard SONG FRAMES: the sound device has received at least FRAMES frames of SONG (a file name in
# data/ without .xm) sample for sample, from its first sound on.
heard() { "$matches" "$work/capture.raw" "$songs/$1.xm" "$2" >/dev/null 2>&1; }

# private_bus: starts a session bus of the test's own, its address in bus_address, its process
# id in bus_pid (ended at exit).
private_bus() {
  bus_address="unix:path=$work/bus"
  bus_pid=$(dbus-daemon --session --fork --nopidfile --address="$bus_address" --print-pid)
}

# finish: waits for the program to end and sets code to its exit code.
finish() { wait_for_exit 20; }

close_window() {
  "$probe" close "$wid"
  finish
}

calls() { sed 's/ | .*//' "$work/calls.log"; }

# The songs' files in data/, in the program's order, without .xm.
song_files=('vintu-rost' 'vintu-kraka' 'drm&qef_-_late_train' 'vintu-snigel' 'dorrum-echo' 'vintu-lada'
  'dorrum-harbour' 'vintu-vinter1' 'vtu&qef_-_frostige_tannen' 'dorrum-fjord' 'vintu-karusell'
  'dorrum-nightrun' 'vintu-brasa')

expected_start() {
  echo "FSOUND_Init 44100 32 0"
  for f in "${song_files[@]}"; do
    printf 'FMUSIC_LoadSong data\\%s.xm\n' "$f"
  done
}

# expected_end PREFIX: the thirteen frees (handles named PREFIX1..13, or "null") and the close.
expected_end() {
  for n in $(seq 13); do
    if [ "$1" = null ]; then echo "FMUSIC_FreeSong null"; else echo "FMUSIC_FreeSong song$n"; fi
  done
  echo "FSOUND_Close"
}

calls_are() { diff -u <(printf '%s\n' "$1") <(calls); }

control_word_masked_at_every_call() {
  [ -s "$work/calls.log" ] && ! grep -v 'x87=13[37]F mxcsr_masks=1F80$' "$work/calls.log"
}
