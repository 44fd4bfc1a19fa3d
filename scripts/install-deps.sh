#!/usr/bin/env bash
# Installs the Debian packages that the build, the program and the tests need.
# Idempotent: quiet and quick when everything is already there.
set -euo pipefail
pkgs=(
  qt6-base-dev qt6-multimedia-dev libspeex-dev libspeexdsp-dev libjpeg62-turbo-dev libssl-dev
  libgtest-dev libbenchmark-dev ninja-build cmake g++ clang libclang-rt-14-dev
  xvfb xauth imagemagick fonts-dejavu-core fonts-liberation pulseaudio pulseaudio-utils
  libv4l-dev libasound2-dev libasound2-plugins libsndfile1-dev espeak-ng sox xdotool x11-utils pkg-config python3
  libturbojpeg0-dev libxcb1-dev
)
missing=()
for p in "${pkgs[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${missing[*]}" >&2
  echo "Run this script as root (or with sudo) to install them." >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
