#!/usr/bin/env bash
# The engine's kernels built for wider registers (AVX, AVX-512) must define no inline or
# template code of their own that the linker could merge: one such copy, compiled for AVX,
# could stand in for the 128-bit one everywhere and stop the plug-in on an older processor.
# Merged data (constant tables, type information) is the same bytes whatever it was built for.
# Usage: check-wide-objects.sh path/to/libsorrelin_engine.a
set -euo pipefail
lib="$(realpath "$1")"
status=0
members=$(ar t "$lib" | grep -E '(Wide|Kernels(Avx|Avx2|Avx512))\.cpp\.o$' || true)
if [ -z "$members" ]; then
  echo "FAIL: no wide kernels found in $lib"
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && ar x "$lib" $members)
for member in $members; do
  merged=$(nm -C "$work/$member" | awk '$1 ~ /^[0-9a-f]+$/ && $2 == "W"' || true)
  if [ -n "$merged" ]; then
    echo "FAIL: $member defines code the linker may merge:"
    echo "$merged"
    status=1
  else
    echo "ok:   $member"
  fi
done
exit $status
