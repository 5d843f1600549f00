# Sourced by the scripts that run the real standalone application against a live input (the
# README's pictures, the CPU measurement): a scratch folder, a JACK dummy server of its own at
# 48 kHz with a client (screenshot-signal.c) playing a drum-and-bass pattern, and settings files
# that open the JACK input unmuted with a chosen saved state. Everything started here is stopped
# when the script exits, clients first and the JACK server last.
# The caller sets `work_prefix` (a name for the scratch folder) before sourcing.

work=$(mktemp -d "/tmp/${work_prefix:-quillon-session}-XXXXXX")
pids=()
stop_session() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap stop_session EXIT

# A server of its own, so nothing else on the machine is touched or heard.
# Every jack_lsp here and in the scripts that source this one runs under a timeout: libjack 1.9.21
# can deadlock in a client's own close, and a jack_lsp whose reader stopped early (grep -m1) has
# been seen to hang there for good.
start_signal() {
    export JACK_DEFAULT_SERVER="${work_prefix:-quillon-session}-$$"
    export JACK_NO_AUDIO_RESERVATION=1
    jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do timeout 5 jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done
    timeout 5 jack_lsp >/dev/null 2>&1 || { cat "$work/jackd.log" >&2; echo "jackd did not start" >&2; exit 1; }

    cc -O2 -o "$work/signal" "$(dirname "${BASH_SOURCE[0]}")/screenshot-signal.c" -ljack -lm
    "$work/signal" &
    pids+=($!)
}

# Writes the framework's standalone settings for HOME $1: the JACK device with its input live, and
# a saved state holding only the properties given as NAME=int:VALUE, NAME=double:VALUE or
# NAME=string:VALUE (every other setting takes its default).
write_settings() {
    local home=$1
    shift
    mkdir -p "$home/.config"
    python3 - "$@" >"$home/.config/Quillon.settings" <<'PY'
import struct, sys
def compressed(v):
    n, b = abs(v), []
    while n:
        b.append(n & 255)
        n >>= 8
    return bytes([len(b) | (0x80 if v < 0 else 0)] + b)
props = []
for arg in sys.argv[1:]:
    name, typed = arg.split("=", 1)
    kind, value = typed.split(":", 1)
    if kind == "int":
        payload = b"\x01" + struct.pack("<i", int(value))
    elif kind == "double":
        payload = b"\x04" + struct.pack("<d", float(value))
    else:
        payload = b"\x05" + value.encode() + b"\0"
    props.append(name.encode() + b"\0" + compressed(len(payload)) + payload)
blob = b"Quillon\0" + compressed(len(props)) + b"".join(props) + compressed(0)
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
}
