#!/usr/bin/env bash
# The tree `cmake --install` lays out in a scratch prefix: every file in its place, the private
# playback library found through the program's $ORIGIN run path also after the tree moves, the
# launcher, and the desktop entry, metainfo and manual page passing their checkers.
#   layout.sh BUILD_DIR PREFIX PROGRAM_DIR APP_ID
set -uo pipefail
here=$(dirname "$0")
# shellcheck source=../program.sh
. "$here/../program.sh"
# shellcheck source=tree.sh
. "$here/tree.sh"

build=$(cd "$1" && pwd)
prefix=$(cd "$2" && pwd)
program_dir=$3
id=$4
entry=$prefix/share/applications/$id.desktop
metainfo=$prefix/share/metainfo/$id.metainfo.xml
manual=$prefix/share/man/man6/zoq-sonavell.6.gz

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# --- the files -------------------------------------------------------------------------------
check "thirteen songs were composed" [ "$(find "$build/data" -name '*.xm' | wc -l)" = 13 ]
check "the installed files are exactly the expected ones" \
  diff -u <(expected_tree "$program_dir" "$id" "$build/data") <(files_below "$prefix")
songs_equal() {
  local song
  for song in "$build/data"/*.xm; do
    cmp -s "$song" "$prefix/share/zoq-sonavell/data/$(basename "$song")" || return 1
  done
}
check "the installed songs are the composed ones" songs_equal
check "the command and the program are executable" \
  test -x "$prefix/bin/zoq-sonavell" -a -x "$prefix/$program_dir/zoq-sonavell"

# --- run path and moving the tree ------------------------------------------------------------
check "the program's run path is \$ORIGIN alone" [ "$(run_path "$prefix/$program_dir/zoq-sonavell")" = '$ORIGIN' ]
check "the playback library has no run path" [ -z "$(run_path "$prefix/$program_dir/libfmod.so")" ]
# What the program binds is all the library offers: the inside view that tests link is not there.
declared=$(sed -n 's/^F_EXPORT .* F_API \([A-Za-z_]*\)(.*/\1/p' "$here/../../audio/fmod.h" | sort)
exported=$(nm -D --defined-only "$prefix/$program_dir/libfmod.so" | awk '$3 !~ /^(__bss_start|_edata|_end)$/ { print $3 }' | sort)
check "the playback library's header declares its C interface" [ "$(echo "$declared" | wc -l)" -ge 9 ]
check "the playback library exports its C interface and nothing else" diff -u <(echo "$declared") <(echo "$exported")
# Nor does it carry, even unexported, what only tests and tools link: the inside view (render.h),
# the probe of the background work (probe.h), or a hook into the decoder. Its symbols and its
# strings (with the debug information, which names every member its headers declare) are read.
seams='fmod_render_frames|fmod_device_is_open|fmod_wait_for|fmod_prepared_songs|PlaybackProbe|WaitsForTheCache'
seams+='|WaitUntil(Idle|Packed|Stopped|Closing)|WaitFor(Preparations|Packing)|PreparedSongs|PackedSongs|WaitingForDecoders'
seams+='|ForTesting|DecoderFault|DecoderCall'
carried_seams() { { nm -C "$1" 2>/dev/null; strings -a "$1"; } | grep -oE "$seams" | sort -u; }
carried=$(carried_seams "$prefix/$program_dir/libfmod.so" | tr '\n' ' ')
[ -z "$carried" ] || echo "# the playback library carries: $carried"
check "the playback library carries no test seam" [ -z "$carried" ]
# The leak suppressions are the tests' (tests/lsan_suppressions.cpp), not the program's.
no_suppressions() { ! { nm "$1" 2>/dev/null; nm -D "$1"; } | grep -q __lsan_default_suppressions; }
check "the program carries no leak suppressions" no_suppressions "$prefix/$program_dir/zoq-sonavell"
check "the playback library carries no leak suppressions" no_suppressions "$prefix/$program_dir/libfmod.so"
cp -a "$prefix" "$work/moved tree"
check "the program finds the library beside it" \
  [ "$(resolved_fmod "$prefix/$program_dir/zoq-sonavell")" = "$prefix/$program_dir/libfmod.so" ]
check "moved elsewhere, the program finds the library beside it" \
  [ "$(resolved_fmod "$work/moved tree/$program_dir/zoq-sonavell")" = "$work/moved tree/$program_dir/libfmod.so" ]
check "every library the program needs is found" \
  bash -c '! env -u LD_LIBRARY_PATH ldd "$1" | grep -q "not found"' _ "$prefix/$program_dir/zoq-sonavell"

# The launcher, with the program replaced by one that tells where it was started.
fake=$work/fake
cp -a "$prefix" "$fake"
printf '#!/bin/sh\npwd\n' >"$fake/$program_dir/zoq-sonavell"
mkdir -p "$work/elsewhere"
ln -s "$fake/bin/zoq-sonavell" "$work/elsewhere/link"
check "the command starts the program in the songs' folder" \
  [ "$(cd "$work/elsewhere" && "$fake/bin/zoq-sonavell")" = "$fake/share/zoq-sonavell" ]
check "the command started through a link does the same" \
  [ "$(cd "$work/elsewhere" && ./link)" = "$fake/share/zoq-sonavell" ]

# --- desktop entry ---------------------------------------------------------------------------
check "desktop-file-validate passes the entry with nothing to say" \
  bash -c 'out=$(desktop-file-validate "$1" 2>&1); echo -n "$out"; [ -z "$out" ]' _ "$entry"
dry_run=$(cd "$work/elsewhere" && dex --dry-run "$entry" 2>&1)
echo "# dex --dry-run: $(tr '\n' ' ' <<<"$dry_run")"
check "the entry runs the installed command" grep -qxF "Executing command: $prefix/bin/zoq-sonavell" <<<"$dry_run"
check "the entry starts it in the songs' folder" grep -qxF "Changing directory to: $prefix/share/zoq-sonavell" <<<"$dry_run"
check "the entry names the icon by the application id" [ "$(entry_value "$entry" Icon)" = "$id" ]
check "the entry is in the audio player categories" [ "$(entry_value "$entry" Categories)" = "AudioVideo;Audio;Player;" ]
check "the entry needs no terminal" [ "$(entry_value "$entry" Terminal)" = false ]
check "the entry has a name and a comment" test -n "$(entry_value "$entry" Name)" -a -n "$(entry_value "$entry" Comment)"
check "the entry names the window's class" [ -n "$(entry_value "$entry" StartupWMClass)" ]

# --- metainfo --------------------------------------------------------------------------------
check "appstreamcli validate --pedantic passes the metainfo with nothing to say" \
  bash -c 'out=$(appstreamcli validate --pedantic --no-net --no-color "$1" 2>&1); status=$?; echo "$out";
           [ "$status" = 0 ] && ! grep -qE "^[EWIP]: " <<<"$out"' _ "$metainfo"
check "the metainfo's id is the application id" grep -qF "<id>$id</id>" "$metainfo"
check "the metainfo launches the installed entry" \
  grep -qF "<launchable type=\"desktop-id\">$(basename "$entry")</launchable>" "$metainfo"

# --- manual page -----------------------------------------------------------------------------
check "the manual page is compressed whole" gzip -t "$manual"
check "groff formats the manual page without a warning" \
  bash -c 'out=$(zcat "$1" | groff -man -ww -z -Tutf8 2>&1); echo -n "$out"; [ -z "$out" ]' _ "$manual"
page=$(man -l "$manual" 2>/dev/null | tr -s ' \n' '  ')
check "the manual page tells where the songs are read from" grep -q "share/zoq-sonavell/data/" <<<"$page"
check "the manual page tells that other modules under the song names play instead" \
  grep -q "Any other module saved under one of these names plays in its place" <<<"$page"

summary
