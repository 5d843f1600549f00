#!/usr/bin/env bash
# Installs every Debian 12 package that building, testing and benchmarking Quillon needs (with
# --windows, also what the Windows cross build needs).
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config git
  # the framework and the headers its modules pull in
  juce-modules-source
  libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev
  libcurl4-gnutls-dev libpng-dev libjpeg62-turbo-dev zlib1g-dev
  libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev libxrender-dev
  libgl-dev libgl1-mesa-dri fonts-dejavu-core
  # tests and benchmarks
  libgtest-dev libbenchmark-dev
  xvfb xauth x11-utils xdotool jackd2 sox
  clang-19 libclang-rt-19-dev llvm-19 clang-format-19
  # LV2 hosts for the LV2 build's tests (lv2ls, lv2info; jalv) and lilv for the tests' own host
  lilv-utils jalv liblilv-dev
  python3
  # window pictures (scripts/screenshot.sh)
  imagemagick
  # the Debian package and its checks (packaging/debian, tests/packaging)
  dpkg-dev lintian desktop-file-utils appstream
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The Windows stage's cross compiler, Wine and static libraries, only when asked for:
#   install-deps.sh --windows PREFIX
if [ "${1:-}" = "--windows" ]; then
  exec "$(dirname "$0")/install-windows-deps.sh" "${2:?usage: $0 --windows PREFIX}"
fi
