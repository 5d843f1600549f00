#!/usr/bin/env bash
# Builds and runs every test: the Release build (gcc) with the real-time guard, the real VST3 host
# and the editor under Xvfb, then the same tests under ThreadSanitizer and under
# AddressSanitizer+UndefinedBehaviorSanitizer (clang-19), and the state fuzzer for a bounded time.
#
# Each stage is a preset of CMakePresets.json, so one stage can be repeated by hand:
#   cmake --preset tsan && cmake --build --preset tsan && tests/support/with-display.sh ctest --preset tsan
# QUILLON_TEST_STAGES picks the stages (default: release tsan asan), QUILLON_JOBS the parallelism.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

./scripts/install-deps.sh

jobs=${QUILLON_JOBS:-$(nproc)}
stages=${QUILLON_TEST_STAGES:-"release tsan asan"}

# Configures, builds and tests one preset.
run_preset() {
    local name=$1
    echo "=== $name: configure and build"
    cmake --preset "$name" >/dev/null
    cmake --build --preset "$name" --parallel "$jobs"
    echo "=== $name: test"
    "$root/tests/support/with-display.sh" ctest --preset "$name" --parallel "$jobs"
}

for stage in $stages; do
    case $stage in
        release|tsan|asan) run_preset "$stage" ;;
        *) echo "unknown stage $stage" >&2; exit 2 ;;
    esac
done
echo "=== all tests passed"
