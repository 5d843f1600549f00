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

log=$(mktemp)
"$root/scripts/wine-run.sh" "$program" >"$log" 2>&1 </dev/null &
app=$!
trap 'kill $app 2>/dev/null; wait $app 2>/dev/null || true; rm -f "$log"' EXIT

window=$(timeout 90 xdotool search --sync --onlyvisible --name '^Quillon$' | head -n 1 || true)
if [ -z "$window" ]; then
    cat "$log" >&2
    echo "no window titled Quillon appeared" >&2
    exit 1
fi
# The window is mapped before the framework has drawn into it: take pictures until one shows the
# window drawn (more than one grey level), for up to a minute.
drawn=""
for _ in $(seq 60); do
    import -window "$window" "$picture"
    spread=$(convert "$picture" -colorspace Gray -format '%[fx:standard_deviation]' info:)
    if awk -v s="$spread" 'BEGIN { exit !(s > 0.02) }'; then
        drawn=yes
        break
    fi
    sleep 1
done
read -r width height < <(identify -format '%w %h\n' "$picture")
echo "window $window: ${width}x${height}, grey-level spread $spread, picture $picture"
[ -n "$drawn" ] || { echo "the window stayed blank" >&2; exit 1; }
[ "$width" -ge 400 ] && [ "$height" -ge 100 ] || { echo "the window is too small" >&2; exit 1; }
