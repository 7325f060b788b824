#!/usr/bin/env bash
# The demo script as a user starts it in a terminal without a display: it
# says on one line that there is no display, which virtual display the
# program runs on and that Ctrl-C stops it; Ctrl-C typed into the terminal
# then ends the program normally (status 0), the script prints the log
# with the frame statistics at its end, and no X server is left behind.
#
# Usage: run_demo_test.sh RUN_DEMO PROGRAM CONFIGURATION DATA_DIR. The
# script runs PROGRAM as bin/vorlane of a scratch tree (VORLANE_DEMO_BUILD),
# with CONFIGURATION as bin/scene.txt and DATA_DIR as data/: nothing is
# installed or built.
set -u
# shellcheck source=tests/app/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../app/lib.sh"
run_demo=$1
program=$2
configuration=$3
data=$4
need_tools python3 xdotool

make_work
program_tree "$program" "$data"
cp "$configuration" "$work/bin/scene.txt"
# Fewer threads of the software renderer: beside other tests a frame waits
# long for the last of many.
export LP_NUM_THREADS=${LP_NUM_THREADS:-4}

# children_of PARENT [NAME]: the process ids of PARENT's children, of those
# that run the command NAME when it is given.
children_of() {
    local stat pid name state parent rest
    for stat in /proc/[0-9]*/stat; do
        read -r pid name state parent rest 2>/dev/null <"$stat" || continue
        [ "$parent" = "$1" ] && { [ -z "${2:-}" ] || [ "$name" = "(${2:-})" ]; } && echo "$pid"
    done
}

# Whatever a failed check leaves running ends with the test: the script's
# children first (killed, the script would leave its Xvfb behind, in a
# session of its own), then the script.
script_pid=
xvfb_pid=
# shellcheck disable=SC2046  # one word per process id
trap '[ -n "$script_pid" ] && kill -KILL $(children_of "$script_pid") "$script_pid" 2>/dev/null
      [ -n "$xvfb_pid" ] && kill -KILL "$xvfb_pid" 2>/dev/null
      rm -rf "$work"' EXIT

# shown: what the terminal shows, lines without their carriage returns and
# the "^C" the terminal echoes.
shown() {
    sed 's/\r$//; s/\^C//g' "$work/terminal.txt" 2>/dev/null
}

timeout -s KILL 240 python3 "$(dirname "${BASH_SOURCE[0]}")/ctrl_c.py" \
    "$work/terminal.txt" "$work/script_pid" "$work/ctrl_c" \
    env -u DISPLAY -u SDL_VIDEODRIVER VORLANE_DEMO_BUILD="$work" bash "$run_demo" &
harness=$!

announce='^No display: vorlane runs on the virtual X display (:[0-9]+) \(Xvfb\), where nothing shows it; Ctrl-C stops it\.$'
display=
for ((i = 0; i < 600; i++)); do
    if [[ "$(shown | head -n 1)" =~ $announce ]]; then
        display=${BASH_REMATCH[1]}
        break
    fi
    kill -0 "$harness" 2>/dev/null || break
    sleep 0.05
done
script_pid=$(cat "$work/script_pid" 2>/dev/null)
if [ -z "$display" ]; then
    fail "the first line of the script is not the line about the display"
    shown
    end_checks ""
fi
xvfb_pid=$(children_of "$script_pid" Xvfb)
[ -n "$xvfb_pid" ] || fail "the script runs no Xvfb of its own"

# The caption names the sector once the scene has drawn a frame.
window=$(DISPLAY=$display find_window '^Vorlane, sector: ' 120)
[ -n "$window" ] || fail "no window of the portal scene on $display"
touch "$work/ctrl_c"
wait "$harness"
status=$?

[ "$status" -eq 0 ] || fail "the script ended with status $status, expected 0"
[ "$(shown | grep -cE "$announce")" -eq 1 ] || fail "the line about the display is not shown once"
ended="vorlane exited with status 0; its log, $work/bin/log.txt:"
if ! diff <(printf '%s\n' "$ended" && cat "$work/bin/log.txt") <(shown | awk -v line="$ended" '$0 == line { found = 1 } found') >/dev/null; then
    fail "the script does not end with the line '$ended' and the run's log"
    shown | tail -n 20
fi
frames=$(frames_drawn "$work/bin/log.txt")
[ "${frames:-0}" -ge 1 ] || fail "the log has no frame statistics"
if [ -n "$xvfb_pid" ] && [ -e "/proc/$xvfb_pid" ]; then
    fail "the script's Xvfb ($xvfb_pid) is still running"
fi

end_checks "the demo script stops on Ctrl-C with the statistics in its log"
