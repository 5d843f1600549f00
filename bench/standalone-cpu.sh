#!/usr/bin/env bash
# The standalone application's CPU with its window open, against the plainest framework
# application repainting a component of the editor's size at the same rate (bench_minimal_repaint_app),
# measured in one run: a private X server, a JACK dummy server at 48 kHz with a client playing a
# drum-and-bass pattern into every standalone's input, one standalone per frame rate (30, 60),
# loop length (30 s, 15 min) and view (stereo, mono), and the baseline at each frame rate, all
# running at once. CPU time (user + system, every thread) per minute comes from /proc/PID/stat
# over the measured seconds, after a settling time (QUILLON_CPU_SETTLE seconds, default 35: the
# 30-s loops full and wrapping; 905 fills the 15-min loops too). One line per case with its ratio.
# Usage: bench/standalone-cpu.sh [seconds measured per run, default 20] [build dir, default build/release]
# It starts a JACK server of its own (JACK holds a few at once per machine) and wants a quiet
# machine. Not run by the tests or CI.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-20}
build=${2:-build/release}

if [ -z "${QUILLON_CPU_STAGE:-}" ]; then
    export QUILLON_CPU_STAGE=1
    unset DISPLAY # a private server: nothing else on the display competes or is touched
    exec tests/support/with-display.sh "$0" "$@"
fi

app=${QUILLON_STANDALONE:-$root/$build/Quillon_artefacts/Release/Standalone/Quillon}
baseline=$root/$build/bench/bench_minimal_repaint_app
[ -x "$app" ] && [ -x "$baseline" ] || { echo "build Quillon_Standalone and bench_minimal_repaint_app first" >&2; exit 1; }
work_prefix=quillon-cpu
source scripts/standalone-session.sh
start_signal

ticks=$(getconf CLK_TCK)
# Clock ticks of user and system time the process has used (fields 14 and 15 of its stat line).
cpu_ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }

# A scratch home whose settings file holds the JACK device with its input live and a saved state
# with the frame rate, the loop length and the view (every other setting takes its default).
make_home() {
    write_settings "$1" "fps=int:$2" "duration=double:$3" "visualMode=int:$4"
}

# Every case runs at the same time, each standalone with a home of its own, beside one baseline
# per frame rate, so all of them are measured over the same stretch of the same machine.
cases=()
declare -A pid_of
for fps in 30 60; do
    for duration in 30 900; do
        for view in 0 1; do
            name="$fps-$duration-$view"
            make_home "$work/home-$name" "$fps" "$duration" "$view"
            HOME="$work/home-$name" XDG_CONFIG_HOME="$work/home-$name/.config" "$app" >"$work/app-$name.log" 2>&1 &
            pid_of[$name]=$!
            pids+=($!)
            cases+=("$name")
            sleep 1 # one JACK client registering at a time
        done
    done
done
for fps in 30 60; do
    "$baseline" "$fps" 1600 120 >/dev/null 2>&1 &
    pid_of[minimal-$fps]=$!
    pids+=($!)
done

# Windows come and go while the applications start (a search can hit one that just went).
has_window() { { xdotool search --pid "$1" 2>/dev/null || true; } | grep -q .; }
for name in "${cases[@]}" minimal-30 minimal-60; do
    deadline=$((SECONDS + 120))
    while ! has_window "${pid_of[$name]}" && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.2; done
    has_window "${pid_of[$name]}" || {
        kill -0 "${pid_of[$name]}" 2>/dev/null || echo "$name has exited" >&2
        cat "$work/app-$name.log" >&2 || true
        echo "no window for $name" >&2
        exit 1
    }
done
# Each standalone opens its own JACK client (Quillon, Quillon-01, ...): the signal goes to all.
for _ in $(seq 300); do
    [ "$(timeout 5 jack_lsp 2>/dev/null | grep -cE '^Quillon[^:]*:in_1$')" -ge "${#cases[@]}" ] && break
    sleep 0.1
done
inputs=$(timeout 5 jack_lsp 2>/dev/null | grep -E '^Quillon[^:]*:in_[12]$' || true)
[ "$(grep -c . <<<"$inputs")" -ge $((2 * ${#cases[@]})) ] || { echo "not every standalone opened its JACK input" >&2; exit 1; }
for port in $inputs; do
    jack_connect "QuillonSignal:out_${port##*_}" "$port"
done

# The 30-s loops have filled and wrapped by then; QUILLON_CPU_SETTLE=905 fills the 15-min ones.
sleep "${QUILLON_CPU_SETTLE:-35}"
declare -A before
for name in "${cases[@]}" minimal-30 minimal-60; do before[$name]=$(cpu_ticks "${pid_of[$name]}"); done
t0=$(date +%s.%N)
sleep "$seconds"
t1=$(date +%s.%N)
declare -A perMinute
for name in "${cases[@]}" minimal-30 minimal-60; do
    perMinute[$name]=$(awk -v c="$(($(cpu_ticks "${pid_of[$name]}") - before[$name]))" -v k="$ticks" \
        -v t0="$t0" -v t1="$t1" 'BEGIN { print c / k * 60 / (t1 - t0) }')
done

printf '%-4s %-6s %-7s %17s %14s %7s\n' fps loop view "standalone s/min" "minimal s/min" ratio
for name in "${cases[@]}"; do
    IFS=- read -r fps duration view <<<"$name"
    a=${perMinute[$name]}
    b=${perMinute[minimal-$fps]}
    printf '%-4s %-6s %-7s %17.2f %14.2f %7.2f\n' "$fps" "${duration}s" \
        "$([ "$view" = 0 ] && echo stereo || echo mono)" "$a" "$b" "$(awk -v a="$a" -v b="$b" 'BEGIN { print a / b }')"
done
