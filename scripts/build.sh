#!/usr/bin/env bash
# Installs the dependencies, builds everything in Release, installs the VST3 and LV2 bundles
# into the user's plug-in folders (~/.vst3, ~/.lv2) and runs the main job: rendering the
# factory kit and the demo groove into renders/.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build-release.sh

artefacts=build/Sorrelin_artefacts/Release
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$HOME/.vst3/Vellmark Sorrelin.vst3" "$HOME/.lv2/Vellmark Sorrelin.lv2"
cp -R "$artefacts/VST3/Vellmark Sorrelin.vst3" "$HOME/.vst3/"
cp -R "$artefacts/LV2/Vellmark Sorrelin.lv2" "$HOME/.lv2/"
echo "Installed $HOME/.vst3/Vellmark Sorrelin.vst3 and $HOME/.lv2/Vellmark Sorrelin.lv2"
echo "Standalone: $artefacts/Standalone/Vellmark Sorrelin"

bash scripts/render-demo.sh build renders
