#!/usr/bin/env bash
# Installs everything the player and its tests need on Debian 12, from Debian's own packages.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libsdl2-dev libsdl2-ttf-dev libfontconfig-dev fonts-dejavu-core fonts-liberation fonts-urw-base35
  libopenmpt-dev libjpeg62-turbo-dev libpng-dev
  googletest libgtest-dev
  libx11-dev xvfb xauth xdotool x11-utils x11-xserver-utils openbox weston
  xmp libxmp-dev
  pulseaudio pulseaudio-utils sox openmpt123 libpulse-dev
  pipewire pipewire-bin wireplumber pipewire-pulse
  dbus dbus-bin dbus-daemon libsystemd-dev playerctl
  clang-14 libclang-rt-14-dev
  desktop-file-utils appstream dex dpkg-dev man-db groff-base lintian
  stress-ng libzstd-dev
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
