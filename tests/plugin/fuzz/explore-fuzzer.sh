#!/usr/bin/env bash
# Exploratory fuzzing, outside the tests: a fresh random seed each time, for as long as asked,
# over the committed corpus and regressions. The grown corpus stays in <work>/corpus; an input
# that fails is left in <work>/findings: mend the fault, then add the input to the regressions
# folder (tests/plugin/fuzz/regressions/<target>/), so the tests replay it on every run.
#   explore-fuzzer.sh [seconds] [fuzzer]   (defaults: 600 s, the asan stage's state fuzzer)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-600}
fuzzer=${2:-$root/build/asan/tests/plugin/fuzz/state_fuzzer}
work=$root/build/fuzz-explore
source "$root/tests/plugin/fuzz/fuzz-work.sh"
prepare_fuzz_work "$work" "$root/tests/plugin/fuzz/corpus/state" "$root/tests/plugin/fuzz/regressions/state"

exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$work/findings/" "$work/corpus"
