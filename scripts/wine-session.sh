#!/usr/bin/env bash
# Runs a command with the test prefix's Wine server up on the current X display, and stops the
# server afterwards: programs started meanwhile share it instead of each starting one, and the
# server's desktop knows the display's real size (a server left from another display does not).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
export WINEPREFIX=${QUILLON_WINEPREFIX:-$root/build/wine-prefix}
export QUILLON_WINEPREFIX=$WINEPREFIX
"$root/scripts/make-wine-prefix.sh" "$WINEPREFIX"
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
wineserver -p >/dev/null 2>&1 </dev/null
trap 'wineserver -k 2>/dev/null || true' EXIT
WINEDEBUG=-all wine cmd /c exit >/dev/null 2>&1 </dev/null
"$@"
