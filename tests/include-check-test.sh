#!/usr/bin/env bash
# The include check (scripts/check-includes.sh) on small trees: it passes a tree whose includes
# keep the layering, and fails each tree that has one include that breaks it.
set -euo pipefail
check="$(cd "$(dirname "$0")/.." && pwd)/scripts/check-includes.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# file|include line|whether the check must pass
cases=(
    'src/processor/A.cpp|#include "engine/SorrelinEngine.h"|pass'
    'src/kit/A.h|#include "engine/ReverbStage.h"|pass'
    'src/processor/A.h|#include "simd/FastMath.h"|pass'
    'src/engine/A.cpp|#include "engine/Svf.h"|pass'
    'tests/engine/A.cpp|#include "engine/Kernels.h"|pass'
    'tests/editor/A.cpp|#include "export/ExportTestHelpers.h"|pass'
    'tests/editor/A.cpp|#include "../export/ExportTestHelpers.h"|fail'
    'src/engine/A.cpp|#include "../kit/SoundCatalogue.h"|fail'
    'bench/A.cpp|  #  include "kit/../processor/KitProcessor.h"|fail'
    'tools/render/A.cpp|#include <../render/Main.h>|fail'
    'src/processor/A.h|#include "engine/Svf.h"|fail'
    'tests/processor/A.cpp|#include <engine/Kernels.h>|fail'
    'bench/A.cpp|#include "engine/SorrelinEngine.hpp"|fail'
)

status=0
number=0
for entry in "${cases[@]}"; do
    IFS='|' read -r file line expected <<< "$entry"
    number=$((number + 1))
    tree="$work/$number"
    mkdir -p "$tree/$(dirname "$file")" "$tree/src/engine"
    printf '#pragma once\n\n%s\n' "$line" > "$tree/$file"
    echo '#include "engine/Voice.h"' > "$tree/src/engine/Other.cpp"
    if bash "$check" "$tree" > /dev/null; then got=pass; else got=fail; fi
    if [ "$got" = "$expected" ]; then
        echo "ok:   $file: $line ($expected)"
    else
        echo "FAIL: $file: $line should $expected the check"
        status=1
    fi
done
exit $status
