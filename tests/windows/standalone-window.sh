#!/usr/bin/env bash
# Starts the Windows standalone program under Wine on the test's X display, waits for its window
# titled "Quillon", takes a picture of it and checks that something was drawn and that the whole
# window is on the screen.
#   standalone-window.sh PROGRAM PICTURE.png [DPI]
# With a DPI (Windows' display scaling: 144 is 150 %) the program runs in a prefix of its own set
# to it, and its window, whose default size is then wider than the screen, must fill the screen's
# width.
set -euo pipefail
program=$1 picture=$2 dpi=${3:-}
root="$(cd "$(dirname "$0")/../.." && pwd)"
export WINEPREFIX=${QUILLON_WINEPREFIX:-$root/build/wine-prefix}
[ -z "$dpi" ] || export WINEPREFIX=$root/build/wine-prefix-${dpi}dpi QUILLON_WINEPREFIX=$root/build/wine-prefix-${dpi}dpi
"$root/scripts/make-wine-prefix.sh" "$WINEPREFIX"
if [ -n "$dpi" ]; then
    # Wine's display scaling is the registry's LogPixels value; the server writes it back to the
    # prefix when it ends.
    WINEDEBUG=-all wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
    wineserver -w
fi

# A first start: no settings file from an earlier run (the framework keeps it in a folder named
# after the application). The program writes it within a second of starting.
settings="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Quillon/Quillon.settings"
rm -f "$settings"

args=(--wait-for "$settings")
if [ -n "$dpi" ]; then
    args+=(--full-width)
    # The prefix of its own has a server of its own, which nothing else stops.
    trap 'wineserver -k 2>/dev/null || true' EXIT
fi
"$root/tests/support/window-picture.sh" "${args[@]}" Quillon "$picture" "$root/scripts/wine-run.sh" "$program"
