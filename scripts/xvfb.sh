# Sourced by the other scripts: start_xvfb starts a virtual X server with a
# 24-bit screen, exports DISPLAY and stops the server when the shell exits.
# -noreset: the server would otherwise reset whenever its last client
# disconnects, and SDL opens the display twice in a row at start-up.
#
# The server runs in a session of its own (setsid), outside the terminal's
# process group: Ctrl-C then reaches the program alone, which ends normally,
# instead of the server too, whose end would kill the program with a broken
# connection. A background job of a script (no job control) leads no
# process group, so setsid makes the session in place and $! stays the
# server's pid.
start_xvfb() {
    local fifo
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    setsid Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
    VORLANE_XVFB_PID=$!
    local display
    read -r -t 10 display <"$fifo" || true
    rm -f "$fifo"
    if [ -z "${display:-}" ]; then
        echo "Xvfb did not start" >&2
        return 1
    fi
    export DISPLAY=":$display"
    # Waited for, so no server outlives the script, even for a moment.
    trap 'kill "$VORLANE_XVFB_PID" 2>/dev/null && wait "$VORLANE_XVFB_PID" 2>/dev/null; true' EXIT
}
