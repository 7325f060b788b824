#!/usr/bin/env bash
# Walks through the portal-world demonstration the way a user does, on the
# map the build generates: the caption names the room the camera is in,
# word for word, and follows the camera through the doorways; 'm' cycles
# the three shaders and wraps; 'n' adds the red rectangles and 'b' the
# green boxes of the lamps; outside the map the plain render shows the map
# lit by the sun lights. A second run with "use_portals" false draws
# everything with the plain render while the caption still names the room.
# The first run goes on walking until it has drawn well over 1,000 frames,
# so a sanitizer build of the program walks the map that long; any
# sanitizer report fails the test (a run whose leak checker itself faults
# at exit is made once more without it).
#
# Usage: portal_demo_test.sh PROGRAM CONFIGURATION DATA_DIR ARTEFACT_DIR,
# with DISPLAY set. The screenshots stay in ARTEFACT_DIR as PNG files.
set -u
# shellcheck source=tests/app/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
# shellcheck source=tests/app/walk.sh
source "$(dirname "${BASH_SOURCE[0]}")/walk.sh"
program=$1
configuration=$2
data=$3
artefacts=$4
make_work kill
export SDL_VIDEODRIVER=x11
# Fewer threads of the software renderer: a frame waits for every thread,
# and on a loaded machine one thread that does not run stalls the frame.
export LP_NUM_THREADS=${LP_NUM_THREADS:-4}

need_tools xdotool xwd xwdtopnm pamdepth pnmcut pnmtopng ppmhist

# The program runs from bin/ and finds its data as ../data: here the
# generated data, but for the player start, which the walk needs level
# with the hall's east doorway (y 4.5 to 7.5): it moves from (8, 2) to
# (8, 6), still in the hall.
program_tree "$program"
mkdir -p "$work/data/maps" "$artefacts"
rm -f "$artefacts"/*.png "$artefacts"/*.txt
for entry in "$data"/*; do
    [ "$(basename "$entry")" = maps ] || ln -s "$entry" "$work/data/"
done
ln -s "$data/maps/demo.proc" "$work/data/maps/"
sed 's/^"origin" "8 2 1.7"$/"origin" "8 6 1.7"/' "$data/maps/demo.map" >"$work/data/maps/demo.map"
grep -q '^"origin" "8 6 1.7"$' "$work/data/maps/demo.map" || fail "the entity map has no player start at (8, 2)"
# The camera moves 1.5 units a second (the demonstration's 5 would do): a
# loaded machine can stall for seconds, and the frame after a stall moves
# the camera by the whole stall, which at this speed seldom jumps over a
# room; the walks step back when it does.
speed=1.5
sed "s/^\( *speed\) .*/\1 $speed/" "$configuration" >"$work/bin/portal.txt"
grep -q "^ *speed $speed\$" "$work/bin/portal.txt" || fail "the configuration has no camera speed"
grep -q '^ *use_portals true$' "$work/bin/portal.txt" || fail "the configuration does not switch portals on"
sed 's/^\( *use_portals\) true$/\1 false/' "$work/bin/portal.txt" >"$work/bin/plain.txt"
window_size "$work/bin/portal.txt"

number='[0-9]+(\.[0-9]+)?(e[-+]?[0-9]+)?'

# shot NAME: the window's picture as NAME.pnm in the work directory and
# NAME.png among the artefacts. The screen is captured, not the window:
# the window's OpenGL visual does not convert to the right colours, the
# screen's does.
shot() {
    if ! xwd -silent -root | xwdtopnm 2>/dev/null | pamdepth 255 |
        pnmcut -left "$window_x" -top "$window_y" -width "$width" -height "$height" >"$work/$1.pnm" 2>/dev/null; then
        fail "no screenshot $1"
        return
    fi
    pnmtopng <"$work/$1.pnm" >"$artefacts/$1.png" 2>/dev/null
}

same() {
    cmp -s "$work/$1.pnm" "$work/$2.pnm"
}

# count NAME R G B: the number of pixels of exactly that colour.
count() {
    ppmhist -noheader "$work/$1.pnm" | awk -v r="$2" -v g="$3" -v b="$4" \
        '$1 == r && $2 == g && $3 == b { n = $5 } END { print n + 0 }'
}

# lit NAME: the number of pixels that are not black.
lit() {
    ppmhist -noheader "$work/$1.pnm" | awk '!($1 == 0 && $2 == 0 && $3 == 0) { n += $5 } END { print n + 0 }'
}

# frames N: the seconds N frames take at the caption's frame rate, at
# least 0.5 and at most 5.
frames() {
    awk -v n="$1" -v f="$(fps)" 'BEGIN { t = n / f; if (t < 0.5) t = 0.5; if (t > 5) t = 5; print t }'
}

# settle: waits for a few frames, so a screenshot shows what the last input
# did (a released key acts in the frame after the poll that saw it).
settle() {
    sleep "$(frames 3)"
}

# press KEY: one release the program sees for sure, then a few frames. A
# key down for less than a frame could come and go within one poll.
press() {
    hold "$1" "$(frames 2)"
    settle
}

# walk_until KEY SECTOR WHAT: walks in short steps until the caption shows
# SECTOR, then checks the whole caption; WHAT names the walk when it fails.
walk_until() {
    walk_what=$3
    until_sector "$1" "$2" && expect_sector "$2" "$3"
}

# walk_lost: which walk failed, and what the camera sees there.
walk_lost() {
    echo "  ($walk_what)"
    shot "lost_${walk_what// /_}"
}

# expect_sector N WHAT: the caption is the whole text with sector N.
expect_sector() {
    local text
    text=$(caption)
    [[ "$text" =~ ^Vorlane,\ sector:\ (-?[0-9]+),\ fps:\ $number\ m\ cycles\ shaders,\ b,\ n\ toggles\ debug\ info\)$ ]] ||
        { fail "$2: caption '$text'"; return; }
    [ "${BASH_REMATCH[1]}" = "$1" ] || fail "$2: sector ${BASH_REMATCH[1]}, expected $1 ('$text')"
}

# start CONFIGURATION: runs the program and finds its window.
start() {
    rm -f "$work/bin/log.txt"
    # The pointer waits where the centre of the window will be (without a
    # window manager the window sits at (0, 0)): a pointer anywhere else
    # when the first frame reads the mouse would turn the camera off its
    # course.
    xdotool mousemove $((width / 2)) $((height / 2))
    timeout --foreground -s KILL 600 "$work/bin/vorlane" "$1" 2>"$work/stderr.txt" &
    pid=$!
    if ! wait_for_line "$work/bin/log.txt" "( ) Start rendering" 120; then
        fail "$1 did not start rendering"
        cat "$work/bin/log.txt" "$work/stderr.txt" 2>/dev/null
        exit 1
    fi
    window=$(find_window '^Vorlane, sector: ' 20)
    if [ -z "$window" ]; then
        fail "$1: no window with the portal scene's caption"
        exit 1
    fi
    focus_window
    eval "$(xdotool getwindowgeometry --shell "$window" | sed -n 's/^\([XY]\)=/window_\L\1=/p')"
    sleep 1
}

# finish NAME: the checks of a run's exit and log.
finish() {
    [ "$run_status" -eq 0 ] || fail "$1: status $run_status, expected 0"
    cp "$work/bin/log.txt" "$artefacts/$1_log.txt"
    cp "$work/stderr.txt" "$artefacts/$1_stderr.txt"
    if grep -q 'Sanitizer\|runtime error' "$work/stderr.txt"; then
        fail "$1: sanitizer report"
        head -n 40 "$work/stderr.txt"
    fi
    # The one error the map asks for: a lamp whose radius is too small.
    grep -n '^<!>\|^(!)' "$work/bin/log.txt" | grep -v '^[0-9]*:<!> *0\.05$' && fail "$1: unexpected errors or warnings"
    grep -q '^<!> *0\.05$' "$work/bin/log.txt" || fail "$1: the tiny lamp's radius was not reported"
    frames=$(frames_drawn "$work/bin/log.txt")
    [ -n "$frames" ] || fail "$1: no frame statistics"
}

# --- The portal render, driven through the map. -------------------------

# walk_portal: the portal run, from its start to Escape; sets run_status.
walk_portal() {
    start portal.txt
    # The player start puts the camera in the hall (area 0) looking north, at
    # the two doorways into the gallery.
    expect_sector 0 "at the player start"
    shot start
    settle
    shot still
    same start still || fail "the picture changed with no input"
    [ "$(lit start)" -gt $((width * height / 3)) ] || fail "the hall is dark: $(lit start) lit pixels"
    red=$(count start 255 0 0)
    green=$(count start 0 255 0)

    press n
    shot rectangles
    [ "$(count rectangles 255 0 0)" -gt $((red + 200)) ] || fail "'n' added no red rectangles"
    [ "$(count rectangles 0 255 0)" -eq "$green" ] || fail "'n' added green pixels"
    press n
    shot rectangles_off
    same start rectangles_off || fail "a second 'n' did not take the rectangles away"

    press b
    shot boxes
    [ "$(count boxes 0 255 0)" -gt $((green + 200)) ] || fail "'b' added no green boxes"
    [ "$(count boxes 255 0 0)" -eq "$red" ] || fail "'b' added red pixels"
    press n
    shot boxes_and_rectangles
    [ "$(count boxes_and_rectangles 255 0 0)" -gt $((red + 200)) ] || fail "'n' with 'b' added no red"
    [ "$(count boxes_and_rectangles 0 255 0)" -gt $((green + 200)) ] || fail "'n' took the green boxes away"
    press b
    press n
    shot overlays_off
    same start overlays_off || fail "the overlays did not go away"

    # Three shaders in name order (bump, flat, normals); the fourth 'm' is the
    # first shader again.
    press m
    shot shader_flat
    press m
    shot shader_normals
    press m
    shot shader_bump
    same start shader_flat && fail "'m' did not change the shader"
    same start shader_normals && fail "the second 'm' went back to the first shader"
    same shader_flat shader_normals && fail "the second 'm' did not change the shader"
    same start shader_bump || fail "the third 'm' did not wrap to the first shader"

    # Through the hall's east doorway into the corridor (area 1), then into
    # the east room (area 2).
    walk_until Right 1 "through the doorway into the corridor"
    shot corridor
    walk_until Right 2 "through the doorway into the east room"
    walk Right 3
    settle
    shot east_room

    # Out through the south wall: no area holds the camera, and the plain
    # render draws the whole map, lit only by the two sun lights.
    walk_until Down -1 "south of the east room"
    walk Down 1.5
    settle
    expect_sector -1 "south of the east room"
    shot outside
    [ "$(lit outside)" -gt $((width * height / 20)) ] || fail "outside the map nothing is lit: $(lit outside) pixels"
    press n
    shot outside_rectangles
    [ "$(count outside_rectangles 255 0 0)" -eq "$(count outside 255 0 0)" ] ||
        fail "the plain render queued light rectangles"
    press n

    # Back in, then to and fro between the east room and the court with the
    # overlays on, until the run has drawn well over 1,000 frames. The caption's
    # frame rate, read once a second, estimates the frames drawn.
    walk_until Up 2 "back into the east room"
    walk Up 4.5
    press n
    press b
    drawn=0
    direction=Left
    for ((second = 0; second < 300 && drawn < 1300; second++)); do
        [ $((second % 8)) -eq 0 ] && { [ "$direction" = Left ] && direction=Right || direction=Left; }
        hold "$direction" 1
        text=$(caption)
        [[ "$text" =~ fps:\ ([0-9]+) ]] && drawn=$((drawn + BASH_REMATCH[1]))
    done
    stop_with_escape
    run_status=$?
}

leak_checked "$work/stderr.txt" walk_portal
finish portal
[ "${frames:-0}" -ge 1000 ] || fail "only ${frames:-0} frames drawn"

# --- "use_portals" false: the plain render inside the map. --------------

# walk_plain: the plain run, from its start to Escape; sets run_status.
walk_plain() {
    start plain.txt
    expect_sector 0 "portals off, at the player start"
    shot plain_start
    same start plain_start && fail "portals off drew what the portal render draws"
    [ "$(lit plain_start)" -gt $((width * height / 20)) ] || fail "portals off: nothing is lit"
    # The plain render keeps to the first shader whatever 'm' selects.
    press m
    shot plain_after_m
    same plain_start plain_after_m || fail "portals off: 'm' changed the picture"
    stop_with_escape
    run_status=$?
}

leak_checked "$work/stderr.txt" walk_plain
finish plain

end_checks "all portal demonstration checks passed" "screenshots in $artefacts"
