#!/usr/bin/env bash
# Usage: check-vst3-bundle.sh BUNDLE_DIR
set -euo pipefail
bundle=$(cd "$1" && pwd)
[ "$(basename "$bundle")" = "Vellmark Sorrelin.vst3" ] || { echo "bundle is named $(basename "$bundle")" >&2; exit 1; }
so="$bundle/Contents/x86_64-linux/Vellmark Sorrelin.so"
[ -f "$so" ] || { echo "missing $so" >&2; exit 1; }
exports=$(nm -D --defined-only "$so")
for symbol in GetPluginFactory ModuleEntry ModuleExit; do
    grep -q " T $symbol\$" <<<"$exports" || { echo "$symbol is not exported" >&2; exit 1; }
done
echo "bundle layout and exports are as hosts expect"
