#!/usr/bin/env bash
# Takes the README's pictures of the standalone application while it records: a private X
# server, a JACK dummy server at 48 kHz, a small JACK client (screenshot-signal.c) playing a
# drum-and-bass pattern into the application's input, and one picture of the window per theme:
#   docs/screenshot-graphite.png      (the default dark theme)
#   docs/screenshot-light-studio.png  ("Light Studio")
#   docs/screenshot-history.png       (the dark theme again: two sessions with a pause between
#                                      them, switched to the recording history with H)
# The theme reaches the application through its saved plug-in state in a scratch settings file.
# Usage: scripts/screenshot.sh [seconds of audio before each picture, default 38]
# Not part of the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

if [ -z "${QUILLON_SCREENSHOT_STAGE:-}" ]; then
    ./scripts/install-deps.sh
    cmake --preset release >/dev/null
    cmake --build build/release --parallel 4 --target Quillon_Standalone
    export QUILLON_SCREENSHOT_STAGE=1
    unset DISPLAY # always a private server: the pictures never show the user's desktop
    exec tests/support/with-display.sh "$0" "$@"
fi

app=${QUILLON_STANDALONE:-$root/build/release/Quillon_artefacts/Release/Standalone/Quillon}
seconds=${1:-38}
work_prefix=quillon-screenshot
source scripts/standalone-session.sh
start_signal

mkdir -p docs
# Starts the application for HOME $1 with its input fed by the signal; sets app_pid and window.
start_app() {
    local home=$1 log=$2
    HOME="$home" XDG_CONFIG_HOME="$home/.config" "$app" >"$log" 2>&1 &
    app_pid=$!
    pids+=($app_pid)

    local port=""
    for _ in $(seq 150); do
        port=$(timeout 5 jack_lsp 2>/dev/null | grep -m1 '^Quillon:in_1$' || true)
        [ -n "$port" ] && break
        sleep 0.1
    done
    [ -n "$port" ] || { cat "$log" >&2; echo "the application opened no JACK input" >&2; exit 1; }
    jack_connect QuillonSignal:out_1 Quillon:in_1
    jack_connect QuillonSignal:out_2 Quillon:in_2
    window=$(timeout 30 xdotool search --sync --onlyvisible --pid "$app_pid" | head -1)
}

stop_app() {
    kill "$app_pid"
    wait "$app_pid" 2>/dev/null || true
}

shoot() {
    local theme=$1 out=$2
    local home="$work/home-$theme"
    write_settings "$home" "theme=int:$theme"
    start_app "$home" "$work/app-$theme.log"
    sleep "$seconds"
    import -window "$window" "$out"
    echo "wrote $out"
    stop_app
}

# Two sessions recording into the same folder with a pause between them, then the history of it:
# a click gives the window the keyboard, and H switches the strip to the history.
shoot_history() {
    local out=$1
    local home="$work/home-history"
    write_settings "$home" "theme=int:0" "folder=string:$home/Music/Quillon"
    start_app "$home" "$work/app-history-1.log"
    sleep "$seconds"
    stop_app
    sleep 8
    start_app "$home" "$work/app-history-2.log"
    sleep "$seconds"
    xdotool mousemove --window "$window" 300 60 click 1
    sleep 0.3
    xdotool key h
    sleep 2
    import -window "$window" "$out"
    echo "wrote $out"
    stop_app
}

shoot 0 docs/screenshot-graphite.png
shoot 9 docs/screenshot-light-studio.png
shoot_history docs/screenshot-history.png
