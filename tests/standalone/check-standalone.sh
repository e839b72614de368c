#!/usr/bin/env bash
# Starts the Standalone app in the X server the tests run in, with no audio device, checks that
# its window shows up at the editor's size, then asks it to quit (SIGINT, JUCE's clean quit on
# Linux) and checks that it exits with status 0. Every step is bounded in time.
#   check-standalone.sh APP MIN_WIDTH MIN_HEIGHT
set -euo pipefail
app=$1 min_width=$2 min_height=$3
source "$(dirname "$0")/../support/processes.sh"

home=$(mktemp -d)
log="$home/standalone.log"
cleanup() {
    [ -n "${pid:-}" ] && kill -KILL "$pid" 2>/dev/null || true
    rm -rf "$home"
}
trap cleanup EXIT

fail() {
    echo "FAILED: $*"
    echo "--- the app's output:"
    cat "$log" || true
    exit 1
}

# The app keeps its settings under HOME: a temporary one, never the real user's.
HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    "$app" >"$log" 2>&1 &
pid=$!

window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Vellmark Sorrelin$' | head -n 1) ||
    fail "no visible window named Vellmark Sorrelin within 30 s"
geometry=$(xdotool getwindowgeometry --shell "$window")
width=$(sed -n 's/^WIDTH=//p' <<<"$geometry")
height=$(sed -n 's/^HEIGHT=//p' <<<"$geometry")
echo "window $window is ${width} x ${height}"
[ "$width" -ge "$min_width" ] && [ "$height" -ge "$min_height" ] ||
    fail "window ${width} x ${height} is smaller than the editor's ${min_width} x ${min_height}"

# Let it run for a moment: timers, the first paints and the audio set-up without a device.
sleep 2
kill -0 "$pid" 2>/dev/null || fail "the app died while showing its window"

quit_app "$pid" || fail "the app did not quit cleanly"
pid=
echo "the Standalone app showed its window and quit cleanly"
