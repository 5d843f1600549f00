#!/usr/bin/env bash
# Starts a program on the test's X display, waits for its window titled TITLE, takes a picture of
# it, checks that something was drawn and that the window has a usable size and is wholly on the
# screen, then stops the program (SIGTERM). With --wait-for, the program must also have written
# FILE by then (it gets up to ten seconds more); with --full-width, the window must be as wide as
# the screen.
#   window-picture.sh [--wait-for FILE] [--full-width] TITLE PICTURE.png COMMAND [ARG...]
set -euo pipefail
wait_for="" full_width=""
while true; do
    case $1 in
        --wait-for) wait_for=$2; shift 2 ;;
        --full-width) full_width=yes; shift ;;
        *) break ;;
    esac
done
title=$1 picture=$2
shift 2

log=$(mktemp)
"$@" >"$log" 2>&1 </dev/null &
app=$!
trap 'kill $app 2>/dev/null; wait $app 2>/dev/null || true; rm -f "$log"' EXIT

# The window is mapped before the framework has drawn into it, and the framework may replace it
# while it starts: look for it and take pictures until one shows it drawn (more than one grey
# level), for up to 90 seconds.
window="" drawn="" spread=0
for _ in $(seq 90); do
    window=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1 || true)
    if [ -n "$window" ] && import -window "$window" "$picture" 2>/dev/null; then
        spread=$(convert "$picture" -colorspace Gray -format '%[fx:standard_deviation]' info:)
        if awk -v s="$spread" 'BEGIN { exit !(s > 0.02) }'; then
            drawn=yes
            break
        fi
    fi
    kill -0 $app 2>/dev/null || break
    sleep 1
done
if [ -z "$drawn" ]; then
    cat "$log" >&2
    echo "no drawn window titled $title appeared (last window: '$window', grey-level spread $spread)" >&2
    exit 1
fi
if [ -n "$wait_for" ]; then
    for _ in $(seq 20); do [ -f "$wait_for" ] && break; sleep 0.5; done
    [ -f "$wait_for" ] || { echo "no file $wait_for" >&2; exit 1; }
fi
read -r width height < <(identify -format '%w %h\n' "$picture")
eval "$(xdotool getwindowgeometry --shell "$window")" # X, Y, WIDTH, HEIGHT
read -r screenW screenH < <(xdotool getdisplaygeometry)
echo "window $window: ${width}x${height} at $X,$Y on a ${screenW}x${screenH} screen, grey-level spread $spread, picture $picture"
[ "$width" -ge 400 ] && [ "$height" -ge 100 ] || { echo "the window is too small" >&2; exit 1; }
[ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + width)) -le "$screenW" ] && [ $((Y + height)) -le "$screenH" ] ||
    { echo "the window is not wholly on the screen" >&2; exit 1; }
[ -z "$full_width" ] || [ "$width" -eq "$screenW" ] || { echo "the window is narrower than the screen" >&2; exit 1; }
