#!/usr/bin/env bash
# Installs the dependencies and builds everything (plug-ins, tests, benchmarks, tools) in
# Release into build/. SORRELIN_JOBS=N limits the parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
jobs=${SORRELIN_JOBS:-$(nproc)}
# Let ccache reuse objects across checkouts in other folders.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs"
