#!/usr/bin/env bash
# Renders the factory kit and the demo groove with the command-line renderer:
#   renders/kit/            the eight sounds at their defaults, named as "Export Kit..." names them
#   renders/demo-groove.wav the groove in data/midi played through the whole instrument
# Usage: scripts/render-demo.sh [build-dir] [output-dir]   (defaults: build, renders)
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$repo/build}"
out="${2:-$repo/renders}"

renderer="$build/tools/vellmark-sorrelin-render"
if [ ! -x "$renderer" ]; then
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DSORRELIN_BUILD_TOOLS=ON
  else
    cmake -S "$repo" -B "$build" -DSORRELIN_BUILD_TOOLS=ON
  fi
  cmake --build "$build" --target vellmark-sorrelin-render
fi

mkdir -p "$out"
"$renderer" --kit --out "$out/kit" --seed 24301
"$renderer" --midi "$repo/data/midi/demo-groove.mid" --out "$out/demo-groove.wav" --seed 24301
echo "Rendered the kit and the demo groove into $out"
