#!/usr/bin/env bash
# Runs a Windows program under Wine in the test prefix (ctest's emulator for the Windows build).
# The prefix is made on first use, with real folders in place of Wine's links into $HOME.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
export WINEPREFIX=${QUILLON_WINEPREFIX:-$root/build/wine-prefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
"$root/scripts/make-wine-prefix.sh" "$WINEPREFIX"
exec wine "$@"
