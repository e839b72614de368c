#!/usr/bin/env bash
# Fails when an include in a C++ file under src/, tests/, bench/ or tools/ breaks the layering:
#  - a path that climbs out of a folder ("../"): every include names its header from a root the
#    build gives the target, so the build's layers decide what a file can see;
#  - an engine header other than the engine's public ones, included from outside the engine and
#    its own tests: the rest of the product reaches the engine through SorrelinEngine.h (the
#    engine and its factory), ReverbStage.h (the reverb every engine holds, see kit/KitEngine.h)
#    and InstructionSets.h (which kernels it runs), and the vector maths through src/simd.
# Usage: check-includes.sh [root of the tree, default this checkout]. The build runs it.
set -euo pipefail
root=${1:-"$(dirname "$0")/.."}
cd "$root"

public_engine_headers="SorrelinEngine.h|ReverbStage.h|InstructionSets.h"
include='[[:space:]]*#[[:space:]]*include[[:space:]]*["<]'
status=0

folders=()
for folder in src tests bench tools; do
    [ -d "$folder" ] && folders+=("$folder")
done
[ ${#folders[@]} -gt 0 ] || exit 0

sources() {
    find "${folders[@]}" \( -name '*.cpp' -o -name '*.h' -o -name '*.c' -o -name '*.mm' \) "$@" -print0
}

climbing=$(sources | xargs -0 -r grep -HnE "^${include}([^\">]*/)?\.\./" || true)
if [ -n "$climbing" ]; then
    echo "includes that climb out with ../ (name the header from its root instead):"
    echo "$climbing"
    status=1
fi

internal=$(sources -not -path 'src/engine/*' -not -path 'tests/engine/*' |
    xargs -0 -r grep -HnE "^${include}engine/" |
    grep -vE ":[0-9]+:${include}engine/(${public_engine_headers})[\">]" || true)
if [ -n "$internal" ]; then
    echo "engine headers outside the engine's public ones ($public_engine_headers):"
    echo "$internal"
    status=1
fi
exit $status
