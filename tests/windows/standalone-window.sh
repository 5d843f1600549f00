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
# after the application).
settings="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Quillon/Quillon.settings"
rm -f "$settings"

log=$(mktemp)
"$root/scripts/wine-run.sh" "$program" >"$log" 2>&1 </dev/null &
app=$!
stop() {
    kill $app 2>/dev/null; wait $app 2>/dev/null || true
    # The prefix of its own has a server of its own, which nothing else stops.
    [ -z "$dpi" ] || wineserver -k 2>/dev/null || true
    rm -f "$log"
}
trap stop EXIT

# The window is mapped before the framework has drawn into it, and the framework may replace it
# while it starts: look for it and take pictures until one shows it drawn (more than one grey
# level), for up to 90 seconds.
window="" drawn="" spread=0
for _ in $(seq 90); do
    window=$(xdotool search --onlyvisible --name '^Quillon$' 2>/dev/null | head -n 1 || true)
    if [ -n "$window" ] && import -window "$window" "$picture" 2>/dev/null; then
        spread=$(convert "$picture" -colorspace Gray -format '%[fx:standard_deviation]' info:)
        if awk -v s="$spread" 'BEGIN { exit !(s > 0.02) }'; then
            drawn=yes
            break
        fi
    fi
    sleep 1
done
if [ -z "$drawn" ]; then
    cat "$log" >&2
    echo "no drawn window titled Quillon appeared (last window: '$window', grey-level spread $spread)" >&2
    exit 1
fi
# The program writes its settings within a second of starting, where the first start above removed them.
for _ in $(seq 20); do [ -f "$settings" ] && break; sleep 0.5; done
[ -f "$settings" ] || { echo "no settings file at $settings" >&2; exit 1; }
read -r width height < <(identify -format '%w %h\n' "$picture")
eval "$(xdotool getwindowgeometry --shell "$window")" # X, Y, WIDTH, HEIGHT
read -r screenW screenH < <(xdotool getdisplaygeometry)
echo "window $window: ${width}x${height} at $X,$Y on a ${screenW}x${screenH} screen${dpi:+ at $dpi dpi}, grey-level spread $spread, picture $picture"
[ "$width" -ge 400 ] && [ "$height" -ge 100 ] || { echo "the window is too small" >&2; exit 1; }
[ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + width)) -le "$screenW" ] && [ $((Y + height)) -le "$screenH" ] \
    || { echo "the window is not wholly on the screen" >&2; exit 1; }
[ -z "$dpi" ] || [ "$width" -eq "$screenW" ] || { echo "the window is narrower than it may be" >&2; exit 1; }
