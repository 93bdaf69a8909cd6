#!/usr/bin/env bash
# The installed program on a private session bus shows the installed icon as the cover of its
# songs (mpris:artUrl, a file:// URL), also once the installed tree has moved. Run it under
# with-xvfb.sh.
#   media_cover.sh PREFIX APP_ID
set -uo pipefail
# shellcheck source=../program.sh
. "$(dirname "$0")/../program.sh"

prefix=$(cd "$1" && pwd)
id=$2
work=$(mktemp -d)
pid=
bus_pid=
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

dbus-daemon --session --fork --nopidfile --address="unix:path=$work/bus" \
  --print-address=3 --print-pid=4 3>"$work/bus.address" 4>"$work/bus.pid"
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus.address")
export DBUS_SESSION_BUS_ADDRESS
bus_pid=$(head -n 1 "$work/bus.pid")

# file_url PATH: PATH as a file:// URL, every byte but unreserved ones and "/" percent-encoded.
file_url() {
  local LC_ALL=C path=$1 url=file:// c i
  for ((i = 0; i < ${#path}; i++)); do
    c=${path:i:1}
    case $c in
      [A-Za-z0-9/._~-]) url+=$c ;;
      *) printf -v c '%%%02X' "'$c"; url+=$c ;;
    esac
  done
  echo "$url"
}
listed() { timeout 30 bash -c 'until playerctl -l 2>/dev/null | grep -qx zoq_sonavell; do sleep 0.1; done'; }

cp -a "$prefix" "$work/moved tree"
for tree in "$prefix" "$work/moved tree"; do
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/capture.raw" "$tree/bin/zoq-sonavell" 2>"$work/stderr" &
  pid=$!
  if check "the program in $tree is on the bus" listed; then
    icon=$tree/share/icons/hicolor/128x128/apps/$id.png
    url=$(playerctl -p zoq_sonavell metadata mpris:artUrl 2>/dev/null)
    echo "# mpris:artUrl $url"
    check "its cover is the icon it installed, as a file:// URL" [ "$url" = "$(file_url "$icon")" -a -f "$icon" ]
    dbus-send --session --print-reply --dest=org.mpris.MediaPlayer2.zoq_sonavell /org/mpris/MediaPlayer2 \
      org.mpris.MediaPlayer2.Quit >/dev/null
  fi
  wait_for_exit 20
  check "Quit ends it with exit code 0" [ "$code" = 0 ]
done

summary
