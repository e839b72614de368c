#!/usr/bin/env bash
# Usage: check-lv2-bundle.sh BUNDLE_DIR URI
# lilv must find the plug-in in the bundle and describe its MIDI input and audio outputs.
set -euo pipefail
bundle=$1
uri=$2
parent=$(mktemp -d)
trap 'rm -rf "$parent"' EXIT
ln -s "$(cd "$bundle" && pwd)" "$parent/$(basename "$bundle")"
export LV2_PATH="$parent"

listed=$(lv2ls)
if [ "$listed" != "$uri" ]; then
    echo "lv2ls listed '$listed', expected '$uri'" >&2
    exit 1
fi

info=$(lv2info "$uri")
grep -q 'Name: *Vellmark Sorrelin' <<<"$info" || { echo "no plug-in name in lv2info" >&2; exit 1; }
outputs=$(grep -o 'lv2core#AudioPort' <<<"$info" | wc -l)
if [ "$outputs" -ne 20 ]; then
    echo "expected 20 audio ports, lv2info shows $outputs" >&2
    exit 1
fi
# lv2info lists the atom input but not what it carries; the bundle's data says MIDI.
grep -B3 'Symbol: *in$' <<<"$info" | grep -q 'ext/atom#AtomPort' \
    || { echo "no atom input port" >&2; exit 1; }
grep -q 'midi:MidiEvent' "$bundle"/*.ttl || { echo "the input does not take MIDI events" >&2; exit 1; }
# Init and the factory presets, which a host's preset browser offers.
presets=$(awk '/^\tPresets:/ { on = 1; next } on && /^\t  +/ { sub(/^[ \t]+/, ""); print; next } on { exit }' <<<"$info" | sort)
expected_presets=$(printf '%s\n' Init "Sorrelin Default" "Trailer Taiko" "Crushed War Drums" \
    "Intimate Taiko" "Epic Ensemble" "Dark Impacts" "Gated Hits" "Roll Builder" | sort)
if [ "$presets" != "$expected_presets" ]; then
    echo "lv2info lists the presets:" >&2
    printf '%s\n' "$presets" >&2
    exit 1
fi
echo "lilv lists $uri with $outputs audio ports, a MIDI input and $(wc -l <<<"$presets") presets"
