#!/usr/bin/env bash
# Runs the built LV2 bundle in a real LV2 host, Debian's jalv with its generic controls (not the
# plug-in's own window), on a private JACK server with the dummy backend, and checks what the host
# learns of the parameter values without anyone touching a control:
#   1. a new instance tells the host every one of its values, O-daiko Tune at 58;
#   2. an instance that restores a saved state tells the host the restored values, and every
#      other value too;
#   3. an instance that loads one of the bundle's presets tells the host the preset's values;
#   4. a host that sets Kachi Roll to the bundle's named value "1/16", as its drop-down does, gets
#      the Roll that the plug-in names "1/16", its third choice.
# Each instance tells every value twice: as it starts, and again once the host has run it for a
# few blocks, for hosts that throw away what the plug-in sends from its first block.
# jalv dumps each message the plug-in sends its controls; the last value per parameter is what
# the host shows. Needs jalv, jackd2, serdi and Xvfb.
# Usage: check-lv2-values-jalv.sh LV2_BUNDLE_DIR PLUGIN_URI
set -euo pipefail

bundle="$(cd "$1" && pwd)"
uri="$2"
expected_parameters=172
seconds_per_run=30

work="$(mktemp -d /tmp/sorrelin-jalv-XXXXXX)"
jack_pid=""
x_pid=""
cleanup() {
    for pid in $jack_pid $x_pid; do
        kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
    [ -n "${SORRELIN_KEEP_JALV_WORK:-}" ] || rm -rf "$work"
}
trap cleanup EXIT

# The plug-in writes its factory presets into the user's folders: keep them in the work folder.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
mkdir -p "$HOME"
export LV2_PATH="$(dirname "$bundle")"
# A server of our own, so parallel runs and other JACK users on the machine never meet.
export JACK_DEFAULT_SERVER="sorrelin-check-$$" JACK_NO_AUDIO_RESERVATION=1

# jalv's window needs an X server: always one of its own, so that its windows never cover the
# windows of tests that click on the shared one. Xvfb picks a free display itself, so parallel
# runs never clash.
Xvfb -displayfd 3 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
x_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
if [ ! -s "$work/display" ]; then
    echo "FAIL: Xvfb did not start"
    cat "$work/xvfb.log"
    exit 1
fi
export DISPLAY=":$(head -n1 "$work/display")"

jackd --no-realtime -d dummy -r 48000 -p 512 >"$work/jackd.log" 2>&1 &
jack_pid=$!
# The server takes clients only once it has set itself up; a client that comes too early fails.
jack_ready=""
for _ in $(seq 50); do
    jack_wait -c >/dev/null 2>&1 && jack_ready=1 && break
    sleep 0.2
done
if [ -z "$jack_ready" ]; then
    echo "FAIL: the dummy JACK server did not start"
    cat "$work/jackd.log"
    exit 1
fi

# Prints "parameter value" for the last value the plug-in sent for each parameter in a jalv dump.
last_values() {
    awk -v prefix="$uri:" '
        /^## Plugin => UI/ { fromPlugin = 1; next }
        /^## /             { fromPlugin = 0; next }
        fromPlugin && /patch:property/ {
            name = $0; sub(".*<" prefix, "", name); sub(">.*", "", name) }
        fromPlugin && /patch:value/ && name != "" {
            value = $0; sub("^[^\"]*\"", "", value); sub("\".*", "", value)
            last[name] = value; name = "" }
        END { for (n in last) print n, last[n] }' "$1" | sort
}

# Prints how often the parameter announced least often was sent in a jalv dump.
fewest_announcements() {
    awk -v prefix="$uri:" '
        /^## Plugin => UI/ { fromPlugin = 1; next }
        /^## /             { fromPlugin = 0; next }
        fromPlugin && /patch:property/ {
            name = $0; sub(".*<" prefix, "", name); sub(">.*", "", name); sent[name]++ }
        END { least = -1; for (n in sent) if (least < 0 || sent[n] < least) least = sent[n]
              print (least < 0 ? 0 : least) }' "$1"
}

# Runs jalv until every parameter has been announced twice (or the time is up), then ends it.
run_host() {
    local dump="$1"
    shift
    stdbuf -oL jalv.gtk3 --generic-ui --dump --jack-name "sorrelin-$$" "$@" "$uri" >"$dump" 2>&1 &
    local host_pid=$!
    local deadline=$((SECONDS + seconds_per_run))
    while [ $SECONDS -lt $deadline ] && kill -0 "$host_pid" 2>/dev/null; do
        [ "$(last_values "$dump" | wc -l)" -ge $expected_parameters ] &&
            [ "$(fewest_announcements "$dump")" -ge 2 ] && break
        sleep 0.5
    done
    sleep 0.5 # anything still on its way
    kill -INT "$host_pid" 2>/dev/null || true
    wait "$host_pid" 2>/dev/null || true
}

failures=0
# expect DUMP NAME VALUE: the host's last value for the parameter equals VALUE.
expect() {
    local got
    got="$(last_values "$1" | awk -v n="$2" '$1 == n { print $2 }')"
    if awk -v a="${got:-nan}" -v b="$3" 'BEGIN { exit !(a != "nan" && a + 0 == b + 0) }'; then
        echo "ok:   $2 = $got"
    else
        echo "FAIL: $2 = ${got:-(never sent)}, expected $3"
        failures=$((failures + 1))
    fi
}

expect_all_announced() {
    local count
    count="$(last_values "$1" | wc -l)"
    local fewest
    fewest="$(fewest_announcements "$1")"
    if [ "$count" -eq $expected_parameters ] && [ "$fewest" -ge 2 ]; then
        echo "ok:   all $count parameters announced, each at least twice"
    else
        echo "FAIL: $count of $expected_parameters parameters announced, the rarest $fewest time(s)"
        failures=$((failures + 1))
    fi
}

# A plug-in state block as the processor writes it ("VC2!", the text's length as 32 bits little
# endian, the XML, a zero byte) in the framework's own base64 form, which the LV2 wrapper keeps as
# the instance's saved state: the length, a dot, then six bits at a time, lowest bits first.
juce_state_string() {
    local xml="$1"
    local length=${#xml}
    local table=".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
    local bytes
    bytes="$( {
        printf 'VC2!'
        printf "\\x$(printf %02x $((length & 255)))\\x$(printf %02x $(((length >> 8) & 255)))"
        printf '\0\0%s\0' "$xml"
    } | od -An -v -tu1)"
    local count=0 bits=0 held=0 out=""
    for byte in $bytes; do
        held=$((held | (byte << bits)))
        bits=$((bits + 8))
        count=$((count + 1))
        while [ $bits -ge 6 ]; do
            out+="${table:$((held & 63)):1}"
            held=$((held >> 6))
            bits=$((bits - 6))
        done
    done
    [ $bits -gt 0 ] && out+="${table:$((held & 63)):1}"
    printf '%s.%s' "$count" "$out"
}

echo "== a new instance"
run_host "$work/new.dump"
expect_all_announced "$work/new.dump"
expect "$work/new.dump" odaikoTune 58
expect "$work/new.dump" kachiTune 1800
expect "$work/new.dump" nagadoPan -15
expect "$work/new.dump" odaikoLivPitch 1
expect "$work/new.dump" swellLength 2
expect "$work/new.dump" reverbSize 75

echo "== an instance restoring a saved state"
# The state names some parameters; the others keep the values a new instance has.
state_xml='<?xml version="1.0" encoding="UTF-8"?> <VellmarkSorrelin presetName="Restored">'
state_xml+='<PARAM id="odaikoTune" value="72"/><PARAM id="nagadoPan" value="30"/>'
state_xml+='<PARAM id="odaikoMute" value="1"/><PARAM id="odaikoLivPitch" value="0"/>'
state_xml+='<PARAM id="reverbSize" value="75"/><PARAM id="output" value="-3.5"/></VellmarkSorrelin>'
mkdir -p "$work/state"
cat >"$work/state/manifest.ttl" <<EOF
@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix pset: <http://lv2plug.in/ns/ext/presets#> .
@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .
<state.ttl> a pset:Preset ; lv2:appliesTo <$uri> ; rdfs:seeAlso <state.ttl> .
EOF
cat >"$work/state/state.ttl" <<EOF
@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix pset: <http://lv2plug.in/ns/ext/presets#> .
@prefix state: <http://lv2plug.in/ns/ext/state#> .
<> a pset:Preset ; lv2:appliesTo <$uri> ;
    state:state [ <$uri:StateString> "$(juce_state_string "$state_xml")" ] .
EOF
run_host "$work/restored.dump" --load "$work/state"
expect_all_announced "$work/restored.dump"
expect "$work/restored.dump" odaikoTune 72
expect "$work/restored.dump" nagadoPan 30
expect "$work/restored.dump" odaikoMute 1
expect "$work/restored.dump" odaikoLivPitch 0
expect "$work/restored.dump" output -3.5
expect "$work/restored.dump" reverbSize 75
expect "$work/restored.dump" kachiTune 1800

echo "== an instance loading the bundle's preset Roll Builder"
run_host "$work/preset.dump" --preset "$uri:preset9"
expect_all_announced "$work/preset.dump"
expect "$work/preset.dump" nagadoRoll 4
expect "$work/preset.dump" shimeRoll 4
expect "$work/preset.dump" kachiRoll 2
expect "$work/preset.dump" odaikoTune 58

echo "== a host choosing \"1/16\" for Kachi Roll from the bundle's named values"
# What a host's drop-down sends: the value of the scale point with that label.
sixteenth="$(serdi -i turtle -o ntriples "$bundle/dsp.ttl" | awk -v param="<$uri:kachiRoll>" '
    $1 == param && $2 == "<http://lv2plug.in/ns/lv2core#scalePoint>" { point[$3] = 1 }
    $2 == "<http://www.w3.org/2000/01/rdf-schema#label>" && $3 == "\"1/16\"" { labelled[$1] = 1 }
    $2 == "<http://www.w3.org/1999/02/22-rdf-syntax-ns#value>" {
        v = $3; sub(/^"/, "", v); sub(/".*/, "", v); value[$1] = v }
    END { for (p in point) if (p in labelled) print value[p] }')"
echo "the bundle's \"1/16\" is $sixteenth"
# jalv names a parameter's control after the end of its address.
run_host "$work/chosen.dump" --control "vellmark_sorrelin_kachiRoll=${sixteenth:-none}"
expect "$work/chosen.dump" kachiRoll 2
expect "$work/chosen.dump" nagadoRoll 0

if [ $failures -ne 0 ]; then
    echo "$failures check(s) failed; the host's dumps follow"
    tail -n 40 "$work/new.dump" "$work/restored.dump" "$work/preset.dump" "$work/chosen.dump"
    exit 1
fi
echo "PASS"
