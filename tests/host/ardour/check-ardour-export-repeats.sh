#!/usr/bin/env bash
# Bounces one Ardour session twice with Debian's Ardour 7 (ardour7-export, headless on its dummy
# backend), for the VST3 and for the LV2 build of the instrument, and compares the two bounces
# sample for sample: with "Same takes on every playback" on they are identical. A MIDI track plays
# the instrument from a test pattern locked to the song position (test-pattern.lua), 4 s of it.
# Exit status 77 when Ardour is not installed.
# Not part of CI (it needs Ardour); prints what it finds and exits non-zero when a pair differs.
#   check-ardour-export-repeats.sh VST3_DIR LV2_DIR
# VST3_DIR holds "Vellmark Sorrelin.vst3" and LV2_DIR "Vellmark Sorrelin.lv2", as the build's
# Sorrelin_artefacts/Release/VST3 and .../LV2 do.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
vst3_dir="$(cd "$1" && pwd)"
lv2_dir="$(cd "$2" && pwd)"
for tool in ardour7-lua ardour7-export python3; do
    command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is not installed"; exit 77; }
done

work="$(mktemp -d /tmp/sorrelin-ardour-XXXXXX)"
trap '[ -n "${SORRELIN_KEEP_ARDOUR_WORK:-}" ] || rm -rf "$work"' EXIT

# Ardour's settings, caches and the plug-in's presets all live under a HOME of our own.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_CACHE_HOME="$work/home/.cache"
mkdir -p "$HOME/.config/ardour7/scripts"
cat >"$HOME/.config/ardour7/config" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour><Config><Option name="hide-dummy-backend" value="0"/></Config></Ardour>
XML
cp "$here/test-pattern.lua" "$HOME/.config/ardour7/scripts/"
export VST3_PATH="$vst3_dir" LV2_PATH="$lv2_dir"

# Ardour knows a VST3 only once its scanner has indexed the bundle.
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q -f \
    "$vst3_dir/Vellmark Sorrelin.vst3" >"$work/scan.log" 2>&1 ||
    { echo "FAILED: Ardour's VST3 scanner"; cat "$work/scan.log"; exit 1; }

# 4 s of session range, in Ardour 7's audio time (282240000 superclock ticks a second).
range='<Locations><Location id="90001" name="session" start="a0" end="a1128960000" flags="IsSessionRange" locked="0" timestamp="1" cue="0"/></Locations>'

failures=0
for format in VST3 LV2; do
    session="$work/$format"
    timeout 120 ardour7-lua "$here/make-session.lua" "$session" taiko "$format" >"$work/make-$format.log" 2>&1 ||
        { echo "FAILED: making the $format session"; tail -n 20 "$work/make-$format.log"; exit 1; }
    grep "^session made" "$work/make-$format.log"
    sed -i "s|<Locations/>|$range|" "$session/taiko.ardour"
    for pass in 1 2; do
        # Ardour 7.3's export tool now and then aborts on a corrupted heap ("double free or
        # corruption", "free(): invalid size"), found as it frees its own export channels or
        # export graph, or a MIDNAM document, with none of the instrument's code on the stack.
        # It does so without the instrument too (a MIDI track with no instrument, or with ACE
        # Reasonable Synth): at glibc's defaults in about one run of a hundred, more often with
        # more of Ardour's own plug-ins on the track, and with glibc's thread cache off
        # (GLIBC_TUNABLES=glibc.malloc.tcache_count=0) as often as with the instrument. With the
        # instrument, about one run in eleven, as often when its processBlock renders nothing.
        # A run can also exit 1 with "X connection to :0.0 broken": with DISPLAY unset JUCE
        # opens :0.0, and on a shared machine that may be another job's X server, gone mid-run.
        # Such a run is tried again, and said.
        for try in 1 2 3; do
            status=0
            timeout 300 ardour7-export -b float -o "$work/$format-$pass.wav" "$session" taiko \
                >"$work/export-$format-$pass.log" 2>&1 || status=$?
            [ $status -eq 0 ] && break
            echo "($format export $pass: ardour7-export exited with status $status; trying again)"
        done
        [ $status -eq 0 ] ||
            { echo "FAILED: export $pass of the $format session"; tail -n 20 "$work/export-$format-$pass.log"; exit 1; }
    done
    echo -n "$format: "
    python3 "$here/compare-exports.py" "$work/$format-1.wav" "$work/$format-2.wav" ||
        failures=$((failures + 1))
done

[ $failures -eq 0 ] || { echo "FAILED: $failures format(s) bounced differently twice"; exit 1; }
echo "PASS: both formats bounce the same session identically twice"
