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
# after the application).
settings="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Quillon/Quillon.settings"
rm -f "$settings"

log=$(mktemp)
"$root/scripts/wine-run.sh" "$program" >"$log" 2>&1 </dev/null &
app=$!
trap 'kill $app 2>/dev/null; wait $app 2>/dev/null || true; rm -f "$log"' EXIT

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
echo "window $window: ${width}x${height}, grey-level spread $spread, picture $picture"
[ "$width" -ge 400 ] && [ "$height" -ge 100 ] || { echo "the window is too small" >&2; exit 1; }
