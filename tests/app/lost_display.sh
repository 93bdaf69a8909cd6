#!/usr/bin/env bash
# The X server going away under the running program, while a song plays: the program shuts down
# in order (every song freed, the library closed) and ends by itself, with exit code 1 and a
# word on stderr. Run it under with-xvfb.sh, whose server it takes away.
#   lost_display.sh BUILD_DIR
set -uo pipefail
# shellcheck source=e2e_lib.sh
. "$(dirname "$0")/e2e_lib.sh" "$1"

if start "$build"; then
  click play
  kill -KILL "$ZOQ_XVFB_PID"
  lost=$(date +%s%N)
  # A hang would outlast this by far; the time it took is printed, not judged.
  wait_for_exit 20
  echo "# ended $(( ($(date +%s%N) - lost) / 1000000 )) ms after the server was killed"
  check "losing the display ends the program by itself with exit code 1" [ "$code" = 1 ]
  check "losing the display frees the playing song and every other, and closes the library" \
    calls_are "$(expected_start; echo 'FMUSIC_PlaySong song1'; expected_end song)"
  check "losing the display is said on stderr" grep -q 'connection to the display was lost' "$work/stderr"
fi

summary
