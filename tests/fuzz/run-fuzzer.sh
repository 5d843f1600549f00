#!/usr/bin/env bash
# Runs a libFuzzer target for a bounded time over a copy of its corpus (the committed corpus stays
# as it is). Any crash, sanitizer report, leak, slow input or memory blow-up fails the run; the
# input that caused it is left in <work>/findings.
#   run-fuzzer.sh <fuzzer> <corpus folder> <work folder> <seconds>
set -euo pipefail
fuzzer=$1 corpus=$2 work=$3 seconds=$4

rm -rf "$work"
mkdir -p "$work/corpus" "$work/findings" "$work/home"
cp "$corpus"/* "$work/corpus/"

# The processor's default recording folder lands in a home of its own.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$work/findings/" "$work/corpus"
