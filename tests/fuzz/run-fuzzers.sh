#!/bin/sh
# Builds the libFuzzer targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer in a
# build folder of their own, then runs each one for a bounded time on a copy of the committed
# seed corpus. Exits non-zero when a build fails or a fuzzer finds a crash.
#
#   tests/fuzz/run-fuzzers.sh [seconds per fuzzer, default 60; 0 builds only] [build folder]
#
# SORRELIN_FUZZ_JOBS sets the build parallelism (default 6). Crash inputs are left in
# <build folder>/fuzz-artifacts; the corpus grown by earlier runs in <build folder>/fuzz-corpus.
# The committed seeds in tests/fuzz/corpus come from states, presets and note files the product
# saves; to make them again:
#   cmake --build build-fuzz --target MakeFuzzCorpus
#   build-fuzz/tests/fuzz/MakeFuzzCorpus tests/fuzz/corpus
set -eu

seconds=${1:-60}
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${2:-"$root/build-fuzz"}
jobs=${SORRELIN_FUZZ_JOBS:-6}

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DSORRELIN_BUILD_FUZZ=ON \
    -DSORRELIN_BUILD_TESTS=OFF \
    -DSORRELIN_BUILD_BENCH=OFF \
    -DSORRELIN_BUILD_TOOLS=OFF \
    -DSORRELIN_SANITIZE=address,undefined >/dev/null
cmake --build "$build" -j "$jobs" --target StateBlockFuzzer PresetFileFuzzer NotesFileFuzzer \
    XmlShapeFuzzer

if [ "$seconds" -le 0 ]; then
    exit 0
fi

artifacts="$build/fuzz-artifacts"
mkdir -p "$artifacts"
status=0
for pair in StateBlockFuzzer:state PresetFileFuzzer:preset NotesFileFuzzer:notes \
    XmlShapeFuzzer:preset+notes; do
    fuzzer=${pair%%:*}
    work="$build/fuzz-corpus/$fuzzer"
    mkdir -p "$work"
    for seeds in $(echo "${pair#*:}" | tr + ' '); do
        cp "$root/tests/fuzz/corpus/$seeds"/* "$work"/
    done
    echo "== $fuzzer for ${seconds}s"
    if ! UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "$build/tests/fuzz/$fuzzer" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
        -rss_limit_mb=4096 -dict="$root/tests/fuzz/xml.dict" -print_final_stats=1 \
        -artifact_prefix="$artifacts/$fuzzer-" \
        "$work"; then
        echo "== $fuzzer FAILED; inputs in $artifacts"
        status=1
    fi
done
exit $status
