#!/usr/bin/env bash
# A long run of the portal-world demonstration: walks round every area of
# the map again and again (hall, corridor, east room, court, gallery,
# alcove, and once out south of the hall), cycling the shaders and turning
# both debug overlays on and off on the way, until the run has drawn the
# frames asked for; then ends it with Escape. The run must end with status
# 0, draw at least that many frames, end its log with the frame statistics
# and leave no sanitizer report (in a sanitizer build, with the leak
# checker, the whole run is checked; when the checker itself faults at
# exit, the walk is made once more without it).
#
# Usage: soak_test.sh PROGRAM CONFIGURATION DATA_DIR ARTEFACT_DIR FRAMES,
# with DISPLAY set (a server of its own: the walk moves the pointer). The
# log and the standard error of the run stay in ARTEFACT_DIR.
set -u
# shellcheck source=tests/app/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
# shellcheck source=tests/app/walk.sh
source "$(dirname "${BASH_SOURCE[0]}")/walk.sh"
program=$1
configuration=$2
data=$(cd "$3" && pwd)
artefacts=$4
wanted=$5
make_work kill
export SDL_VIDEODRIVER=x11
# Fewer threads of the software renderer: a frame waits for every thread,
# and on a loaded machine one thread that does not run stalls the frame.
export LP_NUM_THREADS=${LP_NUM_THREADS:-4}

need_tools xdotool
[[ "$wanted" =~ ^[0-9]+$ ]] || { echo "FAIL: frames '$wanted' is no number"; exit 1; }

mkdir -p "$artefacts"
rm -f "$artefacts/soak_log.txt" "$artefacts/soak_stderr.txt" "$artefacts/soak_lost.png"
program_tree "$program" "$data"
# At under a third of the demonstration's speed each step moves the camera
# little, so the walk finds the doorways even when few frames a second are
# drawn, and a frame that stalls for seconds moves it by less than a room.
speed=1.5
sed "s/^\( *speed\) .*/\1 $speed/" "$configuration" >"$work/bin/soak.txt"
grep -q "^ *speed $speed\$" "$work/bin/soak.txt" || { echo "FAIL: the configuration has no camera speed"; exit 1; }
window_size "$work/bin/soak.txt"

# The frames drawn so far, estimated from the caption's rate: each call
# adds the rate times the time since the last call.
count_frames() {
    local now
    now=$(date +%s.%N)
    [ -n "$last_time" ] && estimated=$(awk -v e="$estimated" -v f="$(fps)" -v a="$last_time" -v b="$now" \
        'BEGIN { printf "%d", e + f * (b - a) }')
    last_time=$now
}

# The sectors the caption has shown.
declare -A visited
note_sector() {
    local now
    now=$(sector)
    [ -n "$now" ] && visited[$now]=1
}

# press KEY: a release the program sees for sure, then a few frames.
press() {
    hold "$1" "$(step_time 2)"
    sleep "$(step_time 2)"
    case "$1" in
    m) cycles=$((cycles + 1)) ;;
    n) rects=$((rects + 1)) ;;
    b) boxes=$((boxes + 1)) ;;
    esac
    count_frames
}

# after_step: every step of a walk counts its frames and notes its sector.
after_step() {
    count_frames
    [ -n "$now" ] && visited[$now]=1
}

# walk_lost: what the camera sees where it got lost, then the end of the
# run and of the test: a lost walk fails it whatever the leak check says.
walk_lost() {
    xwd -silent -root 2>/dev/null | xwdtopnm 2>/dev/null | pnmtopng >"$artefacts/soak_lost.png" 2>/dev/null
    stop_with_escape
    run_status=$?
    finish
}

# finish: the checks of the run's end; exits.
finish() {
    cp "$work/bin/log.txt" "$artefacts/soak_log.txt"
    cp "$work/stderr.txt" "$artefacts/soak_stderr.txt"
    [ "$run_status" -eq 0 ] || fail "status $run_status, expected 0"
    if grep -q 'Sanitizer\|runtime error' "$work/stderr.txt"; then
        fail "sanitizer report"
        head -n 60 "$work/stderr.txt"
    fi
    local drawn
    drawn=$(frames_drawn "$work/bin/log.txt")
    # The statistics close the log: the three lines of the renderer.
    tail -n 3 "$work/bin/log.txt" | grep -q '^( ) *avarage: ' || fail "the log does not end with the frame statistics"
    [ "${drawn:-0}" -ge "$wanted" ] || fail "only ${drawn:-0} frames drawn, $wanted wanted"
    local s
    for s in 0 1 2 4 5 6 -1; do
        [ -n "${visited[$s]:-}" ] || fail "the walk never reached sector $s"
    done
    [ "$cycles" -ge 3 ] || fail "the shaders were cycled $cycles times"
    [ $((rects % 2)) -eq 0 ] && [ "$rects" -ge 2 ] || fail "the light rectangles were toggled $rects times"
    [ $((boxes % 2)) -eq 0 ] && [ "$boxes" -ge 2 ] || fail "the light boxes were toggled $boxes times"
    local sectors
    sectors=$(printf '%s\n' "${!visited[@]}" | sort -n | paste -sd ' ')
    echo "soak: $rounds round(s) of the walk, ${drawn:-0} frames, sectors $sectors," \
        "shaders cycled $cycles times, overlays toggled $rects and $boxes times"
    tail -n 3 "$work/bin/log.txt"
    if [ "$failures" -ne 0 ]; then
        echo "$failures check(s) failed; log in $artefacts/soak_log.txt"
        exit 1
    fi
    echo "soak passed"
    exit 0
}

# soak_run: one run of the walk, from the start to Escape; sets run_status.
soak_run() {
    estimated=0
    last_time=
    visited=()
    cycles=0 rects=0 boxes=0 rounds=0
    rm -f "$work/bin/log.txt"
    # The pointer waits where the centre of the window will be (without a
    # window manager the window sits at (0, 0)): a pointer anywhere else
    # when the first frame reads the mouse would turn the camera, and a
    # camera that looks a little up or down leaves the rooms' heights on a
    # long walk.
    xdotool mousemove $((width / 2)) $((height / 2))
    timeout --foreground -s KILL $((wanted / 2 + 900)) "$work/bin/vorlane" soak.txt 2>"$work/stderr.txt" &
    pid=$!
    wait_for_line "$work/bin/log.txt" '( ) Start rendering' 120 "$pid"
    window=$(find_window '^Vorlane, sector: ' 30)
    if [ -z "$window" ]; then
        echo "FAIL: no window with the portal scene's caption"
        cat "$work/bin/log.txt" "$work/stderr.txt" 2>/dev/null | tail -n 40
        exit 1
    fi
    # With the pointer at the centre the camera keeps facing north: Up walks
    # north, Right east.
    focus_window
    sleep 1
    count_frames
    note_sector
    [ "$(sector)" = 0 ] || fail "the walk does not start in the hall: '$(caption)'"

    # Once: out through the hall's south wall, where no area holds the
    # camera and the plain render draws the whole map, and back in. The
    # crossings at y = 0 fix the camera's y; it ends level with the
    # doorways at y = 6. The caption names areas by their index among the
    # map's models: hall 0, corridor 1, east room 2, gallery 4, court 5,
    # alcove 6 (model 3 is the monument, which no leaf names).
    until_sector Down -1
    press n
    press n
    until_sector Up 0
    walk Up 5.4

    # A round: hall -> corridor -> east room -> court and back -> arch into
    # the gallery -> west along the gallery -> hall through its east
    # doorway -> alcove -> hall -> gallery through the west doorway -> hall
    # -> east room again -> hall. Every border crossed fixes the camera's
    # position along the way it walks, up to the last step's 0.75 units;
    # the walks in between start from those borders and aim at the middle
    # of the doorways (y = 6 for the east and west ones, x = 4, 12 and 31.5
    # for the northern ones) with that much to spare.
    while :; do
        until_sector Right 1             # x = 16, the corridor
        press n
        until_sector Right 2             # x = 28, the east room
        press b
        until_sector Right 5             # x = 40, the court
        walk Right 4
        press m
        until_sector Left 2              # x = 40
        walk Left 8                      # x = 31.5, in front of the arch
        until_sector Up 4                # y = 12, the gallery
        walk Up 2
        press n
        walk Left 19.5                   # x = 12, north of the east doorway
        until_sector Down 0              # y = 12, the hall
        walk Down 5.4
        press m
        until_sector Left 6              # x = 0, the alcove
        walk Left 3
        press b
        until_sector Right 0             # x = 0
        walk Right 3.4                   # x = 4, south of the west doorway
        until_sector Up 4                # y = 12
        walk Up 2
        press m
        until_sector Down 0              # y = 12
        walk Down 5.4
        until_sector Right 1
        until_sector Right 2
        walk Right 2
        until_sector Left 1              # x = 28
        until_sector Left 0              # x = 16
        walk Left 8                      # x = 8, the middle of the hall
        rounds=$((rounds + 1))
        # The estimate may be above the count: go on a little longer.
        [ "$estimated" -ge $((wanted + wanted / 10)) ] && break
    done
    stop_with_escape
    run_status=$?
}

leak_checked "$work/stderr.txt" soak_run
finish
