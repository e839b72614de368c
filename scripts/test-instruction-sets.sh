#!/usr/bin/env bash
# Runs the engine's tests and the benchmark's output checksums once under each instruction set
# this machine has (SORRELIN_SIMD), the 128-bit kernels included, so that every set's kernels
# are tested wherever CI runs. Every set must play the same output, bit for bit. Expects a
# Release build in build/ (scripts/build-release.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

bench=build/bench/sorrelin_bench
tests=build/tests/engine/engine_tests
# The checksums of 3,000 blocks of Groove, DenseGroove, DensePairs, WorstCase and Idle.
expected="1f8b75c519d07e77 a27d45b5be415d61 379027a1db1d5b27 0d874dc53462c85b e3cf630dab11e325"

widest=$("$bench" --benchmark_filter=NONE 2>&1 >/dev/null | sed -n 's/^kernels: //p')
sets=""
for set in sse2 avx avx2 avx512; do
  sets="$sets $set"
  [ "$set" = "$widest" ] && break
done

log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
for set in $sets; do
  if SORRELIN_SIMD=$set "$tests" --gtest_brief=1 > "$log" 2>&1; then
    echo "ok:   SORRELIN_SIMD=$set, engine tests"
  else
    cat "$log"
    echo "FAIL: SORRELIN_SIMD=$set, engine tests"
    status=1
  fi
  hashes=$(SORRELIN_SIMD=$set SORRELIN_BENCH_CHECKSUM=1 SORRELIN_BENCH_FIXED_BLOCKS=3000 \
    "$bench" --benchmark_filter=Fixed 2>&1 | sed -n 's/^output hash \([0-9a-f]*\) .*/\1/p' | xargs)
  if [ "$hashes" = "$expected" ]; then
    echo "ok:   SORRELIN_SIMD=$set, output checksums"
  else
    echo "FAIL: SORRELIN_SIMD=$set plays $hashes, not $expected"
    status=1
  fi
done

# A name the engine has no kernels for is refused, not quietly replaced by the widest set.
if SORRELIN_SIMD=mmx "$bench" --benchmark_filter=NONE > /dev/null 2>&1; then
  echo "FAIL: SORRELIN_SIMD=mmx was not refused"
  status=1
fi
exit $status
