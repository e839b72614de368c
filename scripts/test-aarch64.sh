#!/usr/bin/env bash
# Cross-compiles the engine library and its tests for aarch64 with Debian's cross compiler
# into build-aarch64/ and runs the tests under qemu-user. SORRELIN_JOBS=N limits the
# parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
jobs=${SORRELIN_JOBS:-$(nproc)}
# Let ccache reuse objects across checkouts in other folders.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build-aarch64 -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake -DSORRELIN_BUILD_PLUGIN=OFF \
    -DSORRELIN_BUILD_BENCH=OFF -DSORRELIN_BUILD_TOOLS=OFF
cmake --build build-aarch64 -j "$jobs" --target sorrelin_engine engine_tests
# The test binaries run through the toolchain's emulator (qemu-aarch64).
ctest --test-dir build-aarch64/tests/engine --output-on-failure -j "$jobs"
