#!/usr/bin/env bash
# The installed program started as a desktop does it: through its desktop entry, with dex, from an
# unrelated folder; and through its command from a copy of the tree moved elsewhere. Each time its
# window shows, it runs from the installed files in the songs' folder, and Play is heard (SDL's
# disk audio driver). Run it under with-xvfb.sh --wm.
#   desktop_start.sh BUILD_DIR PREFIX PROGRAM_DIR APP_ID
set -uo pipefail
here=$(dirname "$0")
# shellcheck source=../program.sh
. "$here/../program.sh"
# shellcheck source=tree.sh
. "$here/tree.sh"

build=$(cd "$1" && pwd)
prefix=$(cd "$2" && pwd)
program_dir=$3
entry=$prefix/share/applications/$4.desktop
probe=$build/tests/app/x11_probe
matches=$build/tests/app/capture_matches

work=$(mktemp -d)
mkdir -p "$work/elsewhere"
pid=
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  [ -n "${program:-}" ] && kill -KILL "$program" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# window_pid: the process that owns window $wid.
window_pid() { xprop -id "$wid" _NET_WM_PID | awk '{ print $3 }'; }
# window_class: the class half of the window's WM_CLASS.
window_class() { xprop -id "$wid" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = ".*", "\(.*\)"$/\1/p'; }
# mapped_fmod PID: the file the process has mapped as its playback library.
mapped_fmod() { sed -n 's|^[^/]*\(/.*/libfmod\.so\)$|\1|p' "/proc/$1/maps" | head -n 1; }

# heard SONG: waits (bounded) until the capture holds SONG's start sample for sample.
heard() {
  for _ in $(seq 100); do
    "$matches" "$work/capture.raw" "$1" 30000 >/dev/null 2>&1 && break
    sleep 0.2
  done
  "$matches" "$work/capture.raw" "$1" 30000
}

# started_from TREE: the checks on the program's process and window, once it shows.
started_from() {
  local tree=$1
  program=$(window_pid)
  check "the window belongs to a running process" test -n "$program" -a -d "/proc/$program"
  check "it runs the installed program" [ "$(readlink "/proc/$program/exe")" = "$tree/$program_dir/zoq-sonavell" ]
  check "it runs in the songs' folder" [ "$(readlink "/proc/$program/cwd")" = "$tree/share/zoq-sonavell" ]
  check "it plays through the installed library" [ "$(mapped_fmod "$program")" = "$tree/$program_dir/libfmod.so" ]
  check "the window's WM_CLASS is the entry's StartupWMClass" \
    [ "$(window_class)" = "$(entry_value "$tree/share/applications/$(basename "$entry")" StartupWMClass)" ]
  click play
  check "Play is heard: the sound device receives song 1 sample for sample" \
    heard "$tree/share/zoq-sonavell/data/vintu-rost.xm"
}

# --- through the desktop entry -----------------------------------------------------------------
(cd "$work/elsewhere" && exec env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/capture.raw" \
  dex --wait "$entry") 2>"$work/stderr" &
pid=$!
if wait_for_window; then
  sleep 0.3
  started_from "$prefix"
  "$probe" close "$wid"
  wait_for_exit 20
  check "closing the window ends the program and dex with it" test "$code" = 0 -a ! -d "/proc/$program"
else
  check "a window appears when dex starts the desktop entry" false
  cat "$work/stderr"
fi
program=

# --- the command of a moved tree ----------------------------------------------------------------
cp -a "$prefix" "$work/moved tree"
rm -f "$work/capture.raw"
(cd "$work/elsewhere" && exec env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/capture.raw" \
  "$work/moved tree/bin/zoq-sonavell") 2>"$work/stderr" &
pid=$!
if wait_for_window; then
  sleep 0.3
  started_from "$work/moved tree"
  check "the command becomes the program itself" [ "$program" = "$pid" ]
  "$probe" close "$wid"
  wait_for_exit 20
  check "closing the window ends the program with exit code 0" [ "$code" = 0 ]
else
  check "a window appears when the moved tree's command starts" false
  cat "$work/stderr"
fi
program=

summary
