#!/usr/bin/env bash
# Starts the Windows standalone program under Wine on the test's X display, waits for its window
# titled "Quillon", takes a picture of it and checks that something was drawn.
#   standalone-window.sh PROGRAM PICTURE.png
set -euo pipefail
program=$1 picture=$2
root="$(cd "$(dirname "$0")/../.." && pwd)"
export WINEPREFIX=${QUILLON_WINEPREFIX:-$root/build/wine-prefix}
"$root/scripts/make-wine-prefix.sh" "$WINEPREFIX"

# A first start: no settings file from an earlier run.
rm -f "$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Quillon.settings"

exec "$root/tests/support/window-picture.sh" Quillon "$picture" "$root/scripts/wine-run.sh" "$program"
