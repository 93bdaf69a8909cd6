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
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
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
  # Let the first frame reach the screen.
  sleep 0.3
}

# finish: waits for the program to end and sets code to its exit code.
finish() { wait_for_exit 20; }

close_window() {
  "$probe" close "$wid"
  finish
}

calls() { sed 's/ | .*//' "$work/calls.log"; }

expected_start() {
  echo "FSOUND_Init 44100 32 0"
  for f in 'vintu-rost' 'vintu-kraka' 'drm&qef_-_late_train' 'vintu-snigel' 'dorrum-echo' 'vintu-lada' \
           'dorrum-harbour' 'vintu-vinter1' 'vtu&qef_-_frostige_tannen' 'dorrum-fjord' 'vintu-karusell' \
           'dorrum-nightrun' 'vintu-brasa'; do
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
