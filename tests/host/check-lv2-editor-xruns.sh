#!/usr/bin/env bash
# Starts the LV2 build in Debian's jalv with the plug-in's own editor showing, N times, on a
# private real-time JACK server (dummy backend, 64-frame cycles at 48 kHz), and counts the xruns
# the server reports ("client ... was not finished") in the first seconds of each start.
# Not part of CI: it wants a real-time JACK server and a quiet machine. Needs jalv, jackd2, Xvfb.
#   check-lv2-editor-xruns.sh LV2_BUNDLE_DIR PLUGIN_URI [STARTS] [FRAMES]
# SORRELIN_JALV_ARGS adds options for jalv (--generic-ui: its own controls instead of the editor).
set -euo pipefail
bundle="$(cd "$1" && pwd)"
uri="$2"
starts="${3:-20}"
frames="${4:-64}"
seconds_per_start=4
source "$(dirname "$0")/../support/processes.sh"

work="$(mktemp -d /tmp/sorrelin-xruns-XXXXXX)"
jack_pid="" x_pid="" host_pid=""
cleanup() {
    for pid in $host_pid $jack_pid $x_pid; do
        kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
    [ -n "${SORRELIN_KEEP_XRUN_WORK:-}" ] || rm -rf "$work"
}
trap cleanup EXIT

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
mkdir -p "$HOME"
export LV2_PATH="$(dirname "$bundle")"
# Named after the bundle, so a killed run leaves no JACK registry slot behind (see
# tests/standalone/check-standalone-jack.sh).
export JACK_DEFAULT_SERVER="sorrelin-xruns-$(cksum <<<"$bundle" | cut -d' ' -f1)"
export JACK_NO_AUDIO_RESERVATION=1

start_xvfb "$work" || { echo "FAIL: Xvfb did not start"; exit 1; }

jackd -R -P 70 -d dummy -r 48000 -p "$frames" >"$work/jackd.log" 2>&1 &
jack_pid=$!
for _ in $(seq 50); do
    [ "$(jack_wait -c 2>/dev/null)" = running ] && break
    sleep 0.2
done
[ "$(jack_wait -c 2>/dev/null)" = running ] || { echo "FAIL: no real-time JACK server"; cat "$work/jackd.log"; exit 1; }

xruns_so_far() { grep -c "was not finished" "$work/jackd.log" || true; }

total=0
with_xruns=0
for start in $(seq "$starts"); do
    before=$(xruns_so_far)
    # shellcheck disable=SC2086 # the options are words
    jalv.gtk3 ${SORRELIN_JALV_ARGS:-} --jack-name "sorrelin-$start" "$uri" >"$work/jalv-$start.log" 2>&1 &
    host_pid=$!
    sleep "$seconds_per_start"
    shown=$(xdotool search --onlyvisible --name "Vellmark Sorrelin" 2>/dev/null | wc -l || true)
    kill -INT "$host_pid" 2>/dev/null || true
    wait "$host_pid" 2>/dev/null || true
    host_pid=""
    sleep 0.5
    count=$(( $(xruns_so_far) - before ))
    total=$((total + count))
    [ "$count" -gt 0 ] && with_xruns=$((with_xruns + 1))
    echo "start $start: $count xrun(s), $shown window(s) showing"
done
echo "$with_xruns of $starts starts had an xrun ($total in all) at $frames frames"
[ "$total" -eq 0 ]
