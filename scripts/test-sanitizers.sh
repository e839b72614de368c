#!/usr/bin/env bash
# The sanitizer runs of CI, each in a build folder of its own:
#  1. every unit test, and the fuzz targets, built once with clang, AddressSanitizer and
#     UndefinedBehaviorSanitizer; the tests run, then each fuzzer for a bounded time;
#  2. the state-versus-audio concurrency test under ThreadSanitizer.
# The plug-in formats are not built here: the Release run covers them.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${SORRELIN_JOBS:-$(nproc)}
fuzz_seconds=${SORRELIN_FUZZ_SECONDS:-60}
# Let ccache reuse objects across checkouts in other folders.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1

CC=clang CXX=clang++ cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DSORRELIN_SANITIZE=address,undefined -DSORRELIN_BUILD_PLUGIN=OFF \
    -DSORRELIN_BUILD_TESTS=ON -DSORRELIN_BUILD_FUZZ=ON \
    -DSORRELIN_BUILD_BENCH=OFF -DSORRELIN_BUILD_TOOLS=OFF
cmake --build build-sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    xvfb-run -a -s "-screen 0 1920x1200x24" ctest --test-dir build-sanitize --output-on-failure -j "$jobs"
echo "== AddressSanitizer and UndefinedBehaviorSanitizer: tests passed"

SORRELIN_FUZZ_JOBS=$jobs bash tests/fuzz/run-fuzzers.sh "$fuzz_seconds" "$PWD/build-sanitize"
echo "== fuzzers ran ${fuzz_seconds} s each without a finding"

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DSORRELIN_SANITIZE=thread -DSORRELIN_BUILD_PLUGIN=OFF \
    -DSORRELIN_BUILD_BENCH=OFF -DSORRELIN_BUILD_TOOLS=OFF
cmake --build build-tsan -j "$jobs" --target sorrelin_state_concurrency_test
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    ctest --test-dir build-tsan --output-on-failure -R StateConcurrency
echo "== ThreadSanitizer: state save and restore against the audio thread is race-free"
