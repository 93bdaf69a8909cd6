#!/usr/bin/env bash
# The program in the build tree finds its libraries beside it and in the system's folders, never
# in the folder it is started from: its run path has no empty entry (which would mean the working
# folder), and broken copies of every library it needs, left in that folder, are not loaded.
# Run it under with-xvfb.sh.
#   build_run_path.sh BUILD_DIR
set -uo pipefail
here=$(dirname "$0")
# shellcheck source=../app/e2e_lib.sh
. "$here/../app/e2e_lib.sh" "$1"
# shellcheck source=tree.sh
. "$here/tree.sh"

path=$(run_path "$bin")
echo "# run path: $path"
check "the build tree's program has one run path" [ -n "$path" -a "$(run_path "$bin" | wc -l)" = 1 ]
check "no entry of its run path is empty" bash -c '[[ ":$1:" != *::* ]]' _ "$path"
check "every entry is \$ORIGIN or an absolute folder" \
  bash -c 'IFS=: read -ra entries <<<"$1"; for e in "${entries[@]}"; do [[ $e == "\$ORIGIN" || $e == /* ]] || exit 1; done' _ "$path"

folder="$work/started here"
mkdir -p "$folder"
needed=$(readelf -d "$bin" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')
for library in $needed; do
  echo "not a library" >"$folder/$library"
done
check "the program needs libX11.so.6 and libfmod.so" \
  bash -c 'grep -qx libX11.so.6 <<<"$1" && grep -qx libfmod.so <<<"$1"' _ "$needed"
resolved=$(cd "$folder" && env -u LD_LIBRARY_PATH ldd "$bin" 2>&1)
check "started from a folder of broken libraries, the loader takes none of them" \
  bash -c '! grep -qF "$2" <<<"$1" && ! grep -qE "not found|too short" <<<"$1"' _ "$resolved" "$folder"
if start "$folder"; then
  close_window
  check "and the program runs there and closes with exit code 0" [ "$code" = 0 ]
fi

summary
