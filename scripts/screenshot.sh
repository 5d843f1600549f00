#!/usr/bin/env bash
# Takes the README's pictures of the standalone application while it records: a private X
# server, a JACK dummy server at 48 kHz, a small JACK client (screenshot-signal.c) playing a
# drum-and-bass pattern into the application's input, and one picture of the window per theme:
#   docs/screenshot-graphite.png      (the default dark theme)
#   docs/screenshot-light-studio.png  ("Light Studio")
# The theme reaches the application through its saved plug-in state in a scratch settings file.
# Usage: scripts/screenshot.sh [seconds of audio before each picture, default 38]
# Not part of the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

if [ -z "${QUILLON_SCREENSHOT_STAGE:-}" ]; then
    ./scripts/install-deps.sh
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build build/release --parallel 4 --target Quillon_Standalone
    export QUILLON_SCREENSHOT_STAGE=1
    unset DISPLAY # always a private server: the pictures never show the user's desktop
    exec tests/support/with-display.sh "$0" "$@"
fi

app=${QUILLON_STANDALONE:-$root/build/release/Quillon_artefacts/Release/Standalone/Quillon}
seconds=${1:-38}
work=$(mktemp -d /tmp/quillon-screenshot-XXXXXX)
pids=()
cleanup() {
    # Clients first, the JACK server last.
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

# A server of its own, so nothing else on the machine is touched or heard.
export JACK_DEFAULT_SERVER="quillon-screenshot-$$"
export JACK_NO_AUDIO_RESERVATION=1
jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done
jack_lsp >/dev/null 2>&1 || { cat "$work/jackd.log" >&2; echo "jackd did not start" >&2; exit 1; }

cc -O2 -o "$work/signal" scripts/screenshot-signal.c -ljack -lm
"$work/signal" &
pids+=($!)

mkdir -p docs
shoot() {
    local theme=$1 out=$2
    local home="$work/home-$theme"
    mkdir -p "$home/.config"
    # The framework's standalone settings: the JACK device with its input live, and a saved
    # state whose only property is the theme (every other setting takes its default).
    python3 - "$theme" >"$home/.config/Quillon.settings" <<'PY'
import struct, sys
theme = int(sys.argv[1])
def compressed(v):
    n, b = abs(v), []
    while n:
        b.append(n & 255)
        n >>= 8
    return bytes([len(b) | (0x80 if v < 0 else 0)] + b)
blob = b"Quillon\0" + compressed(1) + b"theme\0" + compressed(5) + b"\x01" + struct.pack("<i", theme) + compressed(0)
table = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
bits = int.from_bytes(blob, "little")
encoded = "%d." % len(blob) + "".join(table[(bits >> (6 * i)) & 63] for i in range((len(blob) * 8 + 5) // 6))
print('<?xml version="1.0" encoding="UTF-8"?>')
print('<PROPERTIES>')
print('  <VALUE name="audioSetup">')
print('    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"'
      ' audioDeviceRate="48000.0" audioDeviceBufferSize="256" audioDeviceInChans="11" audioDeviceOutChans="11"/>')
print('  </VALUE>')
print('  <VALUE name="shouldMuteInput" val="0"/>')
print('  <VALUE name="filterState" val="%s"/>' % encoded)
print('</PROPERTIES>')
PY

    HOME="$home" XDG_CONFIG_HOME="$home/.config" "$app" >"$work/app-$theme.log" 2>&1 &
    local app_pid=$!
    pids+=($app_pid)

    local port=""
    for _ in $(seq 150); do
        port=$(jack_lsp 2>/dev/null | grep -m1 '^Quillon:in_1$' || true)
        [ -n "$port" ] && break
        sleep 0.1
    done
    [ -n "$port" ] || { cat "$work/app-$theme.log" >&2; echo "the application opened no JACK input" >&2; exit 1; }
    jack_connect QuillonSignal:out_1 Quillon:in_1
    jack_connect QuillonSignal:out_2 Quillon:in_2

    local window
    window=$(timeout 30 xdotool search --sync --onlyvisible --pid "$app_pid" | head -1)
    sleep "$seconds"
    import -window "$window" "$out"
    echo "wrote $out"

    kill "$app_pid"
    wait "$app_pid" 2>/dev/null || true
}

shoot 0 docs/screenshot-graphite.png
shoot 9 docs/screenshot-light-studio.png
