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
# Each output is named after its bus and side, as a host shows it.
for name in "Main L" "Main R" "O-daiko L" "Swell R" "Reverb L" "Reverb R"; do
    grep -q "Name: *$name\$" <<<"$info" || { echo "no output named '$name' in lv2info" >&2; exit 1; }
done

# The named values of a choice or a switch are what a host sends for them: each of its values in
# its range's own units, the whole numbers from its minimum to its maximum, one point each. Read
# from the bundle's data by a real RDF parser.
bad_points=$(serdi -i turtle -o ntriples "$bundle/dsp.ttl" | awk '
    function number(literal) { sub(/^"/, "", literal); sub(/".*/, "", literal); return literal + 0 }
    $2 == "<http://lv2plug.in/ns/lv2core#minimum>" { low[$1] = number($3) }
    $2 == "<http://lv2plug.in/ns/lv2core#maximum>" { high[$1] = number($3) }
    $2 == "<http://lv2plug.in/ns/lv2core#scalePoint>" { owner[$3] = $1; enumerated[$1] = 1 }
    $2 == "<http://www.w3.org/1999/02/22-rdf-syntax-ns#value>" { value[$1] = number($3) }
    END {
        for (point in owner) {
            points++
            o = owner[point]; v = value[point]
            if (!(point in value) || v != int(v) || v < low[o] || v > high[o] || seen[o, v]++)
                print o, v, "is no whole number of its own in", low[o], "to", high[o]
            count[o]++
        }
        for (p in enumerated) {
            parameters++
            if (count[p] != high[p] - low[p] + 1)
                print p, count[p], "points for", low[p], "to", high[p]
        }
        print "parameters", parameters + 0, "points", points + 0
    }')
# 7 choices and 50 switches today.
enumerated=$(tail -n1 <<<"$bad_points" | awk '{ print $2 }')
if [ "$(wc -l <<<"$bad_points")" -ne 1 ] || [ "$enumerated" -lt 57 ]; then
    echo "the choices' and switches' scale points are not their values:" >&2
    head -n 20 <<<"$bad_points" >&2
    exit 1
fi

# Init and the factory presets, which a host's preset browser offers.
presets=$(awk '/^\tPresets:/ { on = 1; next } on && /^\t  +/ { sub(/^[ \t]+/, ""); print; next } on { exit }' <<<"$info" | sort)
expected_presets=$(printf '%s\n' Init "Sorrelin Default" "Trailer Taiko" "Crushed War Drums" \
    "Intimate Taiko" "Epic Ensemble" "Dark Impacts" "Gated Hits" "Roll Builder" | sort)
if [ "$presets" != "$expected_presets" ]; then
    echo "lv2info lists the presets:" >&2
    printf '%s\n' "$presets" >&2
    exit 1
fi
echo "lilv lists $uri with $outputs named audio ports, a MIDI input, $(wc -l <<<"$presets") presets and $enumerated choices and switches whose scale points are their values"
