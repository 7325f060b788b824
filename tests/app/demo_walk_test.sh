#!/usr/bin/env bash
# Walks through the plain-scene demonstration the way a user does: the
# arrow keys move the first-person camera, the mouse turns it, Escape
# ends the program. Each step must change the picture, a frame with no
# input must not, the room must be lit, and the run must end with status 0
# and the frame statistics as the last lines of its log, leaving no
# sanitizer report.
#
# The swinging light is held still for the run (its amplitude 0), so only
# the camera changes what is drawn.
#
# Usage: demo_walk_test.sh PROGRAM CONFIGURATION DATA_DIR ARTEFACT_DIR, with
# DISPLAY set. The screenshots stay in ARTEFACT_DIR.
set -u
# shellcheck source=tests/app/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
program=$1
configuration=$2
data=$3
artefacts=$4
make_work kill
export SDL_VIDEODRIVER=x11

mkdir -p "$artefacts"
rm -f "$artefacts"/*.xwd "$artefacts"/log.txt "$artefacts"/stderr.txt
program_tree "$program" "$data"
sed 's/^\( *amplitude\) .*/\1 0 0 0/' "$configuration" >"$work/bin/room.txt"
grep -q '^ *amplitude 0 0 0$' "$work/bin/room.txt" || fail "the configuration has no oscillator to hold still"
window_size "$work/bin/room.txt"
caption=$(sed -n 's/^ *window_caption \(.*\)$/\1/p' "$work/bin/room.txt" | head -n 1)

# shot NAME: the window's picture as ARTEFACT_DIR/NAME.xwd.
shot() {
    xwd -silent -id "$window" >"$artefacts/$1.xwd" || fail "no screenshot $1"
}

# pixels NAME: the pixel bytes of a screenshot, without its header (four
# bytes a pixel on a 24-bit screen).
pixels() {
    tail -c $((width * height * 4)) "$artefacts/$1.xwd"
}

same() {
    cmp -s <(pixels "$1") <(pixels "$2")
}

centre_x=$((width / 2))
centre_y=$((height / 2))

# walk_demo: one run of the demonstration, from its start to Escape, with
# the checks of its pictures; sets run_status.
walk_demo() {
    rm -f "$work/bin/log.txt"
    timeout --foreground -s KILL 120 "$work/bin/vorlane" room.txt 2>"$work/stderr.txt" &
    pid=$!
    if ! wait_for_line "$work/bin/log.txt" "( ) Start rendering" 60; then
        fail "the demonstration did not start rendering"
        cat "$work/bin/log.txt" "$work/stderr.txt" 2>/dev/null
        exit 1
    fi
    window=$(find_window "^$caption\$" 10)
    if [ -z "$window" ]; then
        fail "no window named $caption"
        exit 1
    fi
    focus_window
    sleep 1

    shot start
    sleep 0.5
    shot still
    same start still || fail "the picture changed with no input"
    # Lit: at least a third of the bytes of the room are not black.
    lit=$(pixels start | tr -d '\000' | wc -c)
    [ "$lit" -gt $((width * height * 4 / 3)) ] || fail "the room is dark: $lit lit bytes"

    hold Up 0.6
    sleep 0.3
    shot forward
    same still forward && fail "the up arrow did not move the camera"

    hold Left 0.6
    sleep 0.3
    shot strafed
    same forward strafed && fail "the left arrow did not move the camera"

    # The program warps the pointer back to the centre once it has turned.
    xdotool mousemove --window "$window" $((centre_x + 60)) $((centre_y - 20))
    sleep 0.6
    shot turned
    same strafed turned && fail "the mouse did not turn the camera"
    sleep 0.5
    shot turned_still
    same turned turned_still || fail "the camera kept turning once the mouse was back at the centre"

    stop_with_escape
    run_status=$?
}

leak_checked "$work/stderr.txt" walk_demo
cp "$work/stderr.txt" "$artefacts/stderr.txt"
[ "$run_status" -eq 0 ] || fail "status $run_status, expected 0"
if grep -q 'Sanitizer\|runtime error' "$work/stderr.txt"; then
    fail "sanitizer report"
    head -n 40 "$work/stderr.txt"
fi

log="$work/bin/log.txt"
cp "$log" "$artefacts/log.txt"
grep -n '^<!>\|^(!)' "$log" && fail "the log reports errors or warnings"
mapfile -t lines <"$log"
count=${#lines[@]}
number='[0-9]+(\.[0-9]+)?(e[-+]?[0-9]+)?'
if [ "$count" -lt 4 ]; then
    fail "the log is too short"
else
    [ "${lines[$((count - 4))]}" = "( ) " ] || fail "no bare line before the statistics"
    [ "${lines[$((count - 3))]}" = "( ) Rendering finished" ] || fail "no 'Rendering finished' line"
    [[ "${lines[$((count - 2))]}" =~ ^\(\ \)\ \ \ [1-9][0-9]*\ frame\(s\)\ rendered\ in\ $number\ seconds$ ]] ||
        fail "frame line '${lines[$((count - 2))]}'"
    [[ "${lines[$((count - 1))]}" =~ ^\(\ \)\ \ \ avarage:\ $number,\ fps:\ $number$ ]] ||
        fail "average line '${lines[$((count - 1))]}'"
fi

end_checks "all demonstration checks passed" "screenshots in $artefacts"
