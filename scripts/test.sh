#!/usr/bin/env bash
# Installs the dependencies, builds the plug-in and every test, and runs the whole suite
# through CTest. Exits non-zero when any test fails.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build-release.sh
xvfb-run -a -s "-screen 0 1920x1200x24" ctest --test-dir build --output-on-failure -j "${SORRELIN_JOBS:-$(nproc)}"
