#!/usr/bin/env bash
# Makes the packages a user installs, each from its Release build:
#   build/release/packages/quillon_VERSION_amd64.deb and quillon-dbgsym_VERSION_amd64.deb
#   build/windows/packages/Quillon-VERSION-win64-setup.exe
# Installs what is missing first (as scripts/test.sh does, with the Windows set-up).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=${QUILLON_JOBS:-$(nproc)}

./scripts/install-deps.sh --windows "$root/build/mingw-deps"
cmake --preset release >/dev/null
cmake --build --preset release --parallel "$jobs" --target quillon_deb
cmake --preset windows >/dev/null
cmake --build --preset windows --parallel "$jobs" --target quillon_installer
ls -l build/release/packages/*.deb build/windows/packages/*.exe
