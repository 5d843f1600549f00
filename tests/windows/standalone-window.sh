#!/usr/bin/env bash
# Starts the Windows standalone program under Wine on the test's X display, waits for its window
# titled "Quillon", takes a picture of it and checks that something was drawn.
#   standalone-window.sh PROGRAM PICTURE.png
set -euo pipefail
program=$1 picture=$2
root="$(cd "$(dirname "$0")/../.." && pwd)"
export WINEPREFIX=${QUILLON_WINEPREFIX:-$root/build/wine-prefix}
"$root/scripts/make-wine-prefix.sh" "$WINEPREFIX"

# A first start: no settings file from an earlier run (the framework keeps it in a folder named
# after the application). The program writes it within a second of starting.
settings="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Quillon/Quillon.settings"
rm -f "$settings"

exec "$root/tests/support/window-picture.sh" --wait-for "$settings" Quillon "$picture" \
    "$root/scripts/wine-run.sh" "$program"
