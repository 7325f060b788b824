#!/usr/bin/env bash
# Runs the test program in a real window until it is told to stop: Escape
# held, 'q' held, the window closed, SIGTERM. Every run must end with
# status 0, having opened the window (its "Window initialization" section in
# the log) and rendered frames, with the renderer's statistics as the last
# lines of the log and their frame count the one the scene counted.
#
# Usage: window_quit_test.sh PROGRAM CLOSE_WINDOW_TOOL, with DISPLAY set.
set -u
# shellcheck source=tests/app/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
program=$1
close_window=$2
make_work
caption=vorlane_quit_test
export SDL_VIDEODRIVER=x11

cp "$program" "$work/vorlane_test_program"
cat >"$work/scene.txt" <<CONFIG
base create sdl {
    window_width 320
    window_height 240
    window_caption $caption
}
renderer create opengl
scene create test_scene
CONFIG

# Starts the program and waits until it renders; sets pid (of the bounding
# timeout, which passes signals on) and window (the named X window).
start_program() {
    rm -f "$work/log.txt" "$work/test_scene_frames.txt"
    # --foreground: a signal sent to timeout reaches the program once, not
    # a second time through the process group. Under the sanitizers SDL's
    # handler is reinstalled only after it runs, and a second SIGTERM in
    # between would end the program by default action.
    timeout --foreground -s KILL 60 "$work/vorlane_test_program" 2>"$work/stderr.txt" &
    pid=$!
    window=
    if ! wait_for_line "$work/log.txt" "(+) Test scene: first frame" 30; then
        fail "$1: the program did not reach its first frame"
        cat "$work/log.txt" 2>/dev/null
        return 1
    fi
    window=$(find_window "^$caption\$" 10)
    if [ -z "$window" ]; then
        fail "$1: no window named $caption"
        return 1
    fi
}

# The log of a finished run: the window's section, then the statistics.
check_log() {
    local name=$1 log="$work/log.txt"
    mapfile -t lines <"$log"
    local expected=(
        '^\(\+\)   Window initialization$'
        '^\( \)     Screen BPP : [0-9]+$'
        '^\( \)     Vendor     : .+$'
        '^\( \)     Renderer   : .+$'
        '^\( \)     Version    : [0-9]+\.[0-9].*$'
        '^\( \)     Size       : 320 x 240$'
        '^\( \)     Fullscreen : 0$'
        '^\( \)     SDL_GL_RED_SIZE    : requested 8, got [0-9]+$'
        '^\( \)     SDL_GL_GREEN_SIZE  : requested 8, got [0-9]+$'
        '^\( \)     SDL_GL_BLUE_SIZE   : requested 8, got [0-9]+$'
        '^\( \)     SDL_GL_DEPTH_SIZE  : requested 32, got [0-9]+$'
        '^\( \)     SDL_GL_DOUBLEBUFFER: requested 1, got 1$'
        '^\(-\)     $'
    )
    local start=-1 i
    for i in "${!lines[@]}"; do
        if [ "${lines[$i]}" = "(+)   Window initialization" ]; then
            start=$i
            break
        fi
    done
    if [ "$start" -lt 0 ]; then
        fail "$name: no Window initialization section"
        cat "$log"
        return
    fi
    for i in "${!expected[@]}"; do
        if ! [[ "${lines[$((start + i))]:-}" =~ ${expected[$i]} ]]; then
            fail "$name: line $((start + i + 1)) '${lines[$((start + i))]:-}' does not match ${expected[$i]}"
        fi
    done

    # The renderer's section: its default camera, with the first controller.
    local renderer=(
        '(+)   Create opengl'
        '( )     name of controller: controller_0'
        '( )     name of camera: camera_0'
        '( )     name of opengl: opengl_0'
        '(-)     '
    )
    start=-1
    for i in "${!lines[@]}"; do
        if [ "${lines[$i]}" = "${renderer[0]}" ]; then
            start=$i
            break
        fi
    done
    for i in "${!renderer[@]}"; do
        if [ "$start" -lt 0 ] || [ "${lines[$((start + i))]:-}" != "${renderer[$i]}" ]; then
            fail "$name: the renderer section differs at '${renderer[$i]}'"
            break
        fi
    done

    local count=${#lines[@]}
    if [ "$count" -lt 4 ]; then
        fail "$name: the log is too short"
        return
    fi
    local number='[0-9]+(\.[0-9]+)?(e[-+]?[0-9]+)?'
    [ "${lines[$((count - 4))]}" = "( ) " ] || fail "$name: no bare line before the statistics"
    [ "${lines[$((count - 3))]}" = "( ) Rendering finished" ] || fail "$name: no 'Rendering finished' line"
    local frames_line=${lines[$((count - 2))]}
    if [[ "$frames_line" =~ ^\(\ \)\ \ \ ([0-9]+)\ frame\(s\)\ rendered\ in\ $number\ seconds$ ]]; then
        local frames=${BASH_REMATCH[1]}
        [ "$frames" -ge 1 ] || fail "$name: no frame rendered"
        local counted
        counted=$(cat "$work/test_scene_frames.txt" 2>/dev/null)
        [ "$frames" = "$counted" ] || fail "$name: the renderer counted $frames frame(s), the scene $counted"
    else
        fail "$name: frame line '$frames_line'"
    fi
    [[ "${lines[$((count - 1))]}" =~ ^\(\ \)\ \ \ avarage:\ $number,\ fps:\ ($number|inf)$ ]] ||
        fail "$name: average line '${lines[$((count - 1))]}'"
}

# finish NAME: waits for the run to end, checks status 0 and the log.
finish() {
    wait "$pid"
    local status=$?
    if [ "$status" -ne 0 ]; then
        fail "$1: status $status, expected 0"
        head -n 40 "$work/stderr.txt"
    fi
    check_log "$1"
}

# quit_by HOW: one run, told to stop in one of the ways, then the checks
# of its end.
quit_by() {
    local name=$1
    case "$1" in
    Escape | q) name="$1 held" ;;
    close) name="window closed" ;;
    esac
    if ! start_program "$name"; then
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        return
    fi
    case "$1" in
    Escape | q)
        # The key is released once the program is gone.
        xdotool windowfocus --sync "$window" keydown "$1"
        finish "$name"
        xdotool keyup "$1"
        ;;
    close)
        # As a window manager's close button does.
        "$close_window" "$window" || fail "$name: the close request could not be sent"
        finish "$name"
        ;;
    SIGTERM)
        # SIGTERM becomes a quit event: an orderly end like the others.
        kill -TERM "$pid"
        finish "$name"
        ;;
    esac
}

for how in Escape q close SIGTERM; do
    leak_checked "$work/stderr.txt" quit_by "$how"
done

end_checks "all window quit checks passed"
