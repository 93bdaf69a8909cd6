#!/usr/bin/env bash
# Sets everything up on Debian 12, builds the player and starts it from build/, where data/
# holds its songs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/setup-debian.sh"
"$root/tools/build.sh" "$root/build"
cd "$root/build"
exec ./zoq-sonavell
