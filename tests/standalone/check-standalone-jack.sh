#!/usr/bin/env bash
# Starts the Standalone app on a private JACK server with the dummy backend and checks that it
# joins the server as a JACK client with its outputs patched to the server's playback ports, that
# a click on a pad sounds at those outputs (recorded by jack_rec, silent before the click), and
# that it quits cleanly. Skips (exit 77) when no JACK server can be started here.
#   check-standalone-jack.sh APP
set -euo pipefail
app=$1
source "$(dirname "$0")/../support/processes.sh"
client="Vellmark Sorrelin"

work=$(mktemp -d /tmp/sorrelin-jack-XXXXXX)
jack_pid="" app_pid="" rec_pid="" x_pid=""
cleanup() {
    for pid in $rec_pid $app_pid $jack_pid $x_pid; do
        kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
    [ -n "${SORRELIN_KEEP_JACK_WORK:-}" ] || rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAILED: $*"
    for log in "$work"/*.log; do
        echo "--- $(basename "$log"):"
        cat "$log"
    done
    exit 1
}

for tool in jackd jack_wait jack_lsp jack_rec xdotool python3; do
    command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is not installed"; exit 77; }
done

# The app keeps its settings under HOME: a temporary one, never the real user's.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
mkdir -p "$HOME"
# A server of our own, so other JACK users on the machine never meet it. Named after the build
# rather than the run: JACK reclaims a server's registry slot only for a server of the same name,
# so a run that was killed leaves nothing behind that the next one does not clear.
export JACK_DEFAULT_SERVER="sorrelin-standalone-$(cksum <<<"$app" | cut -d' ' -f1)"
export JACK_NO_AUDIO_RESERVATION=1

start_xvfb "$work" || fail "Xvfb did not start"

jackd --no-realtime -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
jack_pid=$!
jack_ready=""
for _ in $(seq 50); do
    # jack_wait -c exits 0 either way; what it prints tells.
    [ "$(jack_wait -c 2>/dev/null)" = running ] && jack_ready=1 && break
    kill -0 "$jack_pid" 2>/dev/null || break
    sleep 0.2
done
if [ -z "$jack_ready" ]; then
    echo "SKIPPED: the dummy JACK server would not start here:"
    cat "$work/jackd.log"
    exit 77
fi

"$app" >"$work/app.log" 2>&1 &
app_pid=$!

window=$(timeout 30 xdotool search --sync --onlyvisible --name "^$client\$" | head -n 1) ||
    fail "no visible window named $client within 30 s"

# The app joins the server as its own client, its first outputs patched to the playback ports.
joined=""
for _ in $(seq 100); do
    connections=$(jack_lsp -c 2>/dev/null || true)
    if grep -qx "$client:out_1" <<<"$connections" &&
        grep -A1 -x "$client:out_1" <<<"$connections" | grep -q "system:playback_1"; then
        joined=1
        break
    fi
    sleep 0.1
done
[ -n "$joined" ] || fail "no JACK client \"$client\" with out_1 patched to system:playback_1"
echo "the app is a JACK client: $(jack_lsp 2>/dev/null | grep -c "^$client:") ports"

# Record its first pair of outputs while a pad is clicked a second in.
jack_rec -f "$work/outputs.wav" -d 3 -b 16 "$client:out_1" "$client:out_2" >"$work/rec.log" 2>&1 &
rec_pid=$!
sleep 1
# The first pad, O-daiko, below the window's title bar: the editor is 782 high, pads from y 56.
geometry=$(xdotool getwindowgeometry --shell "$window")
height=$(sed -n 's/^HEIGHT=//p' <<<"$geometry")
title=$((height - 782))
xdotool mousemove --window "$window" 148 $((title + 92)) click 1
wait "$rec_pid" || fail "jack_rec failed"
rec_pid=""

python3 - "$work/outputs.wav" <<'PY' || fail "the pad press did not sound at the JACK outputs"
import struct, sys, wave
w = wave.open(sys.argv[1])
rate, frames = w.getframerate(), w.getnframes()
samples = struct.unpack("<%dh" % (frames * w.getnchannels()), w.readframes(frames))
peak = lambda a, b: max((abs(s) for s in samples[2 * a:2 * b]), default=0) / 32768
before, after = peak(0, rate // 2), peak(rate // 2, frames)
print("recorded %.2f s: peak %.4f in the first half second, %.3f after" % (frames / rate, before, after))
sys.exit(0 if frames >= 2 * rate and before == 0 and after > 0.05 else 1)
PY

quit_app "$app_pid" || fail "the app did not quit cleanly"
app_pid=""
echo "PASS: the Standalone played a pad press through JACK and quit cleanly"
