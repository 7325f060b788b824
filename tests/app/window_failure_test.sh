#!/usr/bin/env bash
# Fatal failures of the window system: no display to connect to, a window
# mode that cannot be set, no OpenGL, a window size out of range. Each run
# must log the failure as its last line and end with status 1, never 0.
#
# Usage: window_failure_test.sh PROGRAM, with DISPLAY set.
set -u
# shellcheck source=tests/app/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
program=$1
make_work

cp "$program" "$work/vorlane_test_program"

# run_case NAME DRIVER DISPLAY BASE_BLOCK LAST_LINE: runs the program on a
# configuration whose base block holds BASE_BLOCK.
run_case() {
    local name=$1 driver=$2 display=$3 block=$4 expected=$5
    printf 'base create sdl {\n%s\n}\nrenderer create opengl\nscene create test_scene\n' "$block" \
        >"$work/scene.txt"
    rm -f "$work/log.txt"
    SDL_VIDEODRIVER=$driver DISPLAY=$display timeout -s KILL 60 "$work/vorlane_test_program"
    local status=$?
    [ "$status" -eq 1 ] || fail "$name: status $status, expected 1"
    local last
    last=$(tail -n 1 "$work/log.txt" 2>/dev/null)
    if [ "$last" != "$expected" ]; then
        fail "$name: last log line differs"
        diff <(echo "$expected") <(echo "$last")
    fi
    if grep -q "Rendering finished\|Test scene: first frame" "$work/log.txt" 2>/dev/null; then
        fail "$name: the program went on after the failure"
    fi
}

# No display: SDL itself cannot start. The whole log is known.
run_case "no display" x11 :nowhere "window_caption nowhere" \
    "<!>     Error initialising SDL - No available video device"
expected='(+) Logger initialization
( ) vorlane log
( ) 
(+) Initializate kernel from scene.txt
(+)   Create sdl
( )     name of sdl: sdl_0
<!>     Error initialising SDL - No available video device'
[ "$(cat "$work/log.txt")" = "$expected" ] || {
    fail "no display: the log differs"
    diff <(echo "$expected") "$work/log.txt"
}

# A full-screen mode larger than the 1024 x 768 screen does not exist.
run_case "full screen too large" x11 "$DISPLAY" \
    "$(printf 'window_width 2000\nwindow_height 2000\nwindow_fullscreen true')" \
    "<!>     Video mode set failed - No video mode large enough for 2000x2000"

# The dummy driver has no OpenGL.
run_case "no OpenGL" dummy "$DISPLAY" "" \
    "<!>     Video mode set failed - OpenGL not available"

# A size no window can have is refused before SDL sees it (a side of 0 is
# not: SDL makes it the display's).
run_case "negative width" x11 "$DISPLAY" "window_width -1" \
    "<!>     Video mode set failed - window size -1 x 600 is outside 0 to 8192"
run_case "huge height" x11 "$DISPLAY" "window_height 100000" \
    "<!>     Video mode set failed - window size 800 x 100000 is outside 0 to 8192"

end_checks "all window failure checks passed"
