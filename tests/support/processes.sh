# Shell helpers for the tests' scripts that start servers and apps; source it.

# start_xvfb WORK_DIR: without a DISPLAY, starts an Xvfb of our own (it picks a free display, so
# parallel runs never clash), sets DISPLAY and x_pid; returns 1 if it does not come up.
start_xvfb() {
    [ -n "${DISPLAY:-}" ] && return 0
    Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>"$1/display" >"$1/xvfb.log" 2>&1 &
    x_pid=$!
    for _ in $(seq 100); do
        [ -s "$1/display" ] && break
        sleep 0.1
    done
    [ -s "$1/display" ] || return 1
    export DISPLAY=":$(head -n1 "$1/display")"
}

# quit_app PID: asks the app to quit (SIGINT, JUCE's clean quit on Linux) and waits up to 10 s;
# says why and returns 1 unless it exited with status 0 in time. Not in a subshell: it waits.
quit_app() {
    kill -INT "$1"
    for _ in $(seq 100); do
        kill -0 "$1" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$1" 2>/dev/null; then
        echo "the app did not quit within 10 s of being asked"
        return 1
    fi
    local status=0
    wait "$1" || status=$?
    [ "$status" -eq 0 ] || { echo "the app exited with status $status"; return 1; }
}
