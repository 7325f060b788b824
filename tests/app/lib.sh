# Sourced by the program tests: the helpers they share. It only defines
# them, and sets failures to 0; the helpers read and set the globals their
# comments name (work, pid, window, width, height).
#
# shellcheck shell=bash

failures=0

# fail TEXT: counts a failed check and says which; the test goes on.
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# end_checks PASSED [WHERE]: ends the test, with status 1 after the number
# of failed checks, or with 0 after PASSED. WHERE (where the screenshots
# stay, say) follows either line after "; ".
end_checks() {
    local where=${2:+"; $2"}
    if [ "$failures" -ne 0 ]; then
        echo "$failures check(s) failed$where"
        exit 1
    fi
    echo "$1$where"
    exit 0
}

# need_tools TOOL...: ends the test at once when a tool it drives is not
# installed; nothing it would check could be checked.
need_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/install_packages.sh)"; exit 1; }
    done
}

# make_work [kill]: a scratch directory in work, removed when the shell
# exits. With "kill", the run whose pid is in pid (empty while none runs)
# is killed first, so a test that ends early leaves no program behind.
# shellcheck disable=SC2120  # the word is optional
make_work() {
    work=$(mktemp -d)
    if [ "${1:-}" = kill ]; then
        pid=
        trap '[ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$work"' EXIT
    else
        trap 'rm -rf "$work"' EXIT
    fi
}

# program_tree PROGRAM [DATA]: the program as work/bin/vorlane, where it
# runs from; DATA, when given, linked as work/data, which the program finds
# as ../data.
program_tree() {
    mkdir -p "$work/bin"
    cp "$1" "$work/bin/vorlane"
    [ -z "${2:-}" ] || ln -s "$2" "$work/data"
}

# window_size CONFIGURATION: sets width and height from the first
# window_width and window_height lines of the configuration file.
window_size() {
    width=$(sed -n 's/^ *window_width \([0-9]*\)$/\1/p' "$1" | head -n 1)
    height=$(sed -n 's/^ *window_height \([0-9]*\)$/\1/p' "$1" | head -n 1)
}

# wait_for_line FILE LINE SECONDS [PID]: true once FILE holds LINE as a
# whole line. With PID, false as soon as that process has ended without
# writing it, rather than after the whole wait.
wait_for_line() {
    local i
    for ((i = 0; i < $3 * 20; i++)); do
        grep -qxF -- "$2" "$1" 2>/dev/null && return 0
        [ -z "${4:-}" ] || kill -0 "$4" 2>/dev/null || return 1
        sleep 0.05
    done
    return 1
}

# find_window NAME SECONDS: the first window whose name matches the pattern
# NAME, waiting up to SECONDS for one to appear; empty when none does.
find_window() {
    timeout "$2" xdotool search --sync --name "$1" | head -n 1
}

# focus_window: the pointer at the centre of window (width x height) and
# the focus on it. Keys reach the window under the pointer, and at the
# centre the mouse does not turn the camera.
# shellcheck disable=SC2154  # the test sets window
focus_window() {
    xdotool mousemove --window "$window" $((width / 2)) $((height / 2))
    xdotool windowfocus --sync "$window"
}

# hold KEY SECONDS: the key stays down across several frames.
hold() {
    xdotool keydown "$1"
    sleep "$2"
    xdotool keyup "$1"
}

# stop_with_escape: Escape held stops the run in pid; the key is released
# once the program is gone. Empties pid and returns the run's status.
stop_with_escape() {
    xdotool keydown Escape
    wait "$pid"
    local status=$?
    pid=
    xdotool keyup Escape
    return "$status"
}

# frames_drawn LOG: the frame count of the renderer's statistics at the end
# of a log; empty when the run wrote none.
frames_drawn() {
    sed -n 's/^( ) *\([0-9][0-9]*\) frame(s) rendered in .*/\1/p' "$1" | tail -n 1
}

# The line leak_checked prints when it makes a run again.
leak_check_note="leak checker failed at exit, run again without the leak check"

# leak_checked ERRORS COMMAND [ARGUMENT...]: runs COMMAND, which makes one
# run of the program with its standard error in the file ERRORS (and may
# check what it sees on the way), and returns its status. Under load the
# leak checker's own tracer can fault at exit after the program has ended
# normally ("LeakSanitizer has encountered a fatal error"), which says
# nothing of the program: the run is then made once more with the leak
# check off and every other check kept, the checks that failed in the
# first run are forgotten, and leak_check_note is printed.
leak_checked() {
    local leak_errors=$1 leak_failures=$failures leak_status
    shift
    "$@"
    leak_status=$?
    grep -aq 'LeakSanitizer has encountered a fatal error' "$leak_errors" 2>/dev/null || return "$leak_status"
    echo "$leak_check_note"
    failures=$leak_failures
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "$@"
}
