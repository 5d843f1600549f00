#!/usr/bin/env bash
# Builds and runs every test: the Release build (gcc) with the real-time guard, the real VST3 host
# and the editor under Xvfb, then the same tests under ThreadSanitizer and under
# AddressSanitizer+UndefinedBehaviorSanitizer (clang-19), the state fuzzer for a bounded time, and
# the Windows deliverables cross-built with mingw-w64 and tested under Wine. The release and windows
# stages also make the packages a user installs from their builds and test them (tests/packaging).
#
# Each stage is a preset of CMakePresets.json, so one stage can be repeated by hand:
#   cmake --preset tsan && cmake --build --preset tsan && tests/support/with-display.sh ctest --preset tsan
# (the windows stage: scripts/install-deps.sh --windows build/mingw-deps first, and ctest inside
# tests/support/with-display.sh scripts/wine-session.sh).
# QUILLON_TEST_STAGES picks the stages (default: release tsan asan windows), QUILLON_JOBS the
# parallelism.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

./scripts/install-deps.sh

# The layout of every C++ file first: a quick check, and a failure here needs no build to show.
./scripts/check-format.sh

jobs=${QUILLON_JOBS:-$(nproc)}
stages=${QUILLON_TEST_STAGES:-"release tsan asan windows"}

# Configures, builds and tests one preset; ctest runs inside the commands that follow the name.
run_preset() {
    local name=$1; shift
    echo "=== $name: configure and build"
    cmake --preset "$name" >/dev/null
    cmake --build --preset "$name" --parallel "$jobs"
    echo "=== $name: test"
    "$root/tests/support/with-display.sh" "$@" ctest --preset "$name" --parallel "$jobs"
}

for stage in $stages; do
    case $stage in
        release|tsan|asan) run_preset "$stage" ;;
        windows)
            # Only this stage needs the cross compiler, Wine and the Windows builds of the libraries.
            ./scripts/install-deps.sh --windows "$root/build/mingw-deps"
            run_preset windows "$root/scripts/wine-session.sh" ;;
        *) echo "unknown stage $stage" >&2; exit 2 ;;
    esac
done
echo "=== all tests passed"
