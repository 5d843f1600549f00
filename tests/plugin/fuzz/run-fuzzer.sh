#!/usr/bin/env bash
# The fuzzing step of the tests, the same every time: it replays every input that ever failed (the
# regressions folder), then runs the fuzzer with a fixed seed for a fixed number of inputs over
# the committed corpus and the regressions. Any crash, sanitizer report, leak, slow input or
# memory blow-up fails it; the input that caused it is left in <work>/findings, to be added to the
# regressions folder once it is mended. Exploring with fresh seeds is explore-fuzzer.sh's job.
#   run-fuzzer.sh <fuzzer> <corpus folder> <regressions folder> <work folder> <runs>
set -euo pipefail
fuzzer=$1 corpus=$2 regressions=$3 work=$4 runs=$5
source "$(dirname "$0")/fuzz-work.sh"
prepare_fuzz_work "$work" "$corpus" "$regressions"

# A fixed seed alone does not give a fixed run: libFuzzer rereads its corpus folder every second
# by default (-reload), and with address randomisation the framework's code covers slightly
# different edges from run to run, which steers the search elsewhere. Without both, two runs add
# the same inputs in the same order.
fixed=()
if setarch -R true 2>/dev/null; then
    fixed=(setarch -R)
else
    echo "note: address randomisation cannot be turned off here; the fuzzing run may vary" >&2
fi
options=(-timeout=10 -rss_limit_mb=2048 -reload=0 -artifact_prefix="$work/findings/")

shopt -s nullglob
replays=("$regressions"/*)
if [ ${#replays[@]} -gt 0 ]; then
    echo "--- replaying ${#replays[@]} regression inputs"
    "$fuzzer" "${options[@]}" "${replays[@]}"
fi

echo "--- fuzzing: seed 1, $runs inputs"
exec "${fixed[@]}" "$fuzzer" "${options[@]}" -seed=1 -runs="$runs" -print_final_stats=1 "$work/corpus"
