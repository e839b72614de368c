#!/usr/bin/env bash
# Builds the unit tests (not the plug-in formats) with AddressSanitizer and
# UndefinedBehaviorSanitizer in their own build folder and runs them.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${SORRELIN_JOBS:-$(nproc)}
# Let ccache reuse objects across checkouts in other folders.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DSORRELIN_SANITIZE=address,undefined -DSORRELIN_BUILD_PLUGIN=OFF \
    -DSORRELIN_BUILD_BENCH=OFF -DSORRELIN_BUILD_TOOLS=OFF
cmake --build build-asan -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-asan --output-on-failure -j "$jobs" -LE slow
