#!/usr/bin/env bash
# Builds and runs every test: the Release build (gcc) with the real-time guard, the real VST3 host
# and the editor under Xvfb, then the same tests under ThreadSanitizer and under
# AddressSanitizer+UndefinedBehaviorSanitizer (clang-19), the state fuzzer for a bounded time, and
# the Windows deliverables cross-built with mingw-w64 and tested under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

./scripts/install-deps.sh

jobs=${QUILLON_JOBS:-$(nproc)}
stages=${QUILLON_TEST_STAGES:-"release tsan asan windows"}

export RTSAN_OPTIONS="external_symbolizer_path=/usr/lib/llvm-19/bin/llvm-symbolizer"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 external_symbolizer_path=/usr/lib/llvm-19/bin/llvm-symbolizer"
export ASAN_OPTIONS="detect_leaks=1 abort_on_error=1 external_symbolizer_path=/usr/lib/llvm-19/bin/llvm-symbolizer"
export UBSAN_OPTIONS="print_stacktrace=1 halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/support/lsan.supp"

run_stage() {
    local name=$1; shift
    local dir="$root/build/$name"
    echo "=== $name: configure and build"
    cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" --parallel "$jobs" --target "${targets[@]}"
    echo "=== $name: test"
    "$root/tests/support/with-display.sh" "${test_wrapper[@]}" ctest --test-dir "$dir" --output-on-failure --parallel "$jobs" --timeout 900
}
test_wrapper=()

for stage in $stages; do
    case $stage in
        release)
            targets=(all)
            run_stage release -DCMAKE_BUILD_TYPE=Release ;;
        tsan)
            targets=(quillon_all_tests)
            run_stage tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-19 -DCMAKE_CXX_COMPILER=clang++-19 \
                -DQUILLON_SANITIZE=thread -DQUILLON_BUILD_BENCHMARKS=OFF ;;
        asan)
            targets=(quillon_all_tests)
            run_stage asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-19 -DCMAKE_CXX_COMPILER=clang++-19 \
                -DQUILLON_SANITIZE=address,undefined -DQUILLON_FUZZ=ON -DQUILLON_BUILD_BENCHMARKS=OFF ;;
        windows)
            # Only this stage needs the cross compiler, Wine and the Windows builds of the libraries.
            ./scripts/install-windows-deps.sh "$root/build/mingw-deps"
            targets=(quillon_all_tests)
            test_wrapper=("$root/scripts/wine-session.sh")
            run_stage windows -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
                -DQUILLON_MINGW_PREFIX="$root/build/mingw-deps" -DQUILLON_BUILD_BENCHMARKS=OFF
            test_wrapper=() ;;
        *) echo "unknown stage $stage" >&2; exit 2 ;;
    esac
done
echo "=== all tests passed"
