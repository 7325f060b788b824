# Sourced after lib.sh by the program tests that walk the portal world:
# the caption of the portal scene's window names the sector the camera is
# in and the frame rate, and the walks steer by it. The test sets window
# (the program's window) and speed (the camera's speed in units a second),
# and may define two functions: after_step, called after every step, and
# walk_lost, called once a walk has failed (it may end the test).
#
# A frame that takes long (a loaded machine can stall the program for
# seconds) moves the camera by all that time at once while a key is down:
# it may jump over a room. So a walk that lands in a sector it did not
# expect steps back until it is in one it expects.
#
# shellcheck shell=bash

# shellcheck disable=SC2154  # the test sets window
caption() {
    xdotool getwindowname "$window" 2>/dev/null
}

# fps: the caption's frame rate, at least 1 (the caption shows no rate in
# the first second).
fps() {
    local rate=1
    [[ "$(caption)" =~ fps:\ ([0-9]+) ]] && rate=${BASH_REMATCH[1]}
    [ "$rate" -ge 1 ] || rate=1
    echo "$rate"
}

# step_time N: the seconds N frames take at the caption's frame rate, at
# least 0.25 and at most 0.5: a step moves the camera half the speed's
# units at most, unless a frame stalls.
step_time() {
    awk -v n="$1" -v f="$(fps)" 'BEGIN { t = n / f; if (t < 0.25) t = 0.25; if (t > 0.5) t = 0.5; print t }'
}

# sector: the sector number the caption shows; empty when it shows none.
sector() {
    [[ "$(caption)" =~ ^Vorlane,\ sector:\ (-?[0-9]+), ]] && echo "${BASH_REMATCH[1]}"
}

opposite() {
    case "$1" in
    Up) echo Down ;;
    Down) echo Up ;;
    Left) echo Right ;;
    Right) echo Left ;;
    esac
}

# after_walk_step: the test's after_step, when it has one.
after_walk_step() {
    declare -F after_step >/dev/null && after_step
    return 0
}

# lost TEXT: a failed walk: counts the failure and calls the test's
# walk_lost, when it has one. Returns 1.
lost() {
    fail "$1"
    declare -F walk_lost >/dev/null && walk_lost
    return 1
}

# step KEY: one short step; sets now to the sector it ends in.
step() {
    hold "$1" "$(step_time 3)"
    now=$(sector)
    after_walk_step
}

# until_sector KEY SECTOR: walks in short steps until the caption shows
# SECTOR, which puts the camera just past the border into it; on the way
# only the sector it started in is expected. False when the walk does not
# get there: the camera is lost.
until_sector() {
    local from count back
    from=$(sector)
    for ((count = 0; count < 240; count++)); do
        step "$1"
        [ -n "${VORLANE_WALK_TRACE:-}" ] && echo "  $1 to $2: step $count in ${now:-?}"
        [ "$now" = "$2" ] && return 0
        [ "$now" = "$from" ] && continue
        echo "  walking $1 from sector $from to $2 jumped to sector ${now:-?}: stepping back"
        for ((back = 0; back < 80 && count < 240; back++, count++)); do
            step "$(opposite "$1")"
            [ "$now" = "$2" ] && return 0
            [ "$now" = "$from" ] && break
        done
    done
    lost "walking $1 did not reach sector $2 (still in ${now:-no sector}); caption '$(caption)'"
}

# walk KEY UNITS: holds the key for as long as UNITS take at the camera's
# speed, in holds of at most 0.5 s (never long enough for the key to
# repeat), staying in the sector it starts in: a jump out of it steps
# back in, and the walk ends there. False when it cannot step back in.
# shellcheck disable=SC2154  # the test sets speed
walk() {
    local from left=$2 units back
    from=$(sector)
    while awk -v l="$left" 'BEGIN { exit !(l > 0.001) }'; do
        units=$(awk -v l="$left" -v s="$speed" 'BEGIN { m = s / 2; print (l > m ? m : l) }')
        left=$(awk -v l="$left" -v u="$units" 'BEGIN { print l - u }')
        hold "$1" "$(awk -v u="$units" -v s="$speed" 'BEGIN { print u / s }')"
        now=$(sector)
        after_walk_step
        [ "$now" = "$from" ] && continue
        echo "  walking $1 in sector $from jumped to sector ${now:-?}: stepping back"
        for ((back = 0; back < 80; back++)); do
            step "$(opposite "$1")"
            [ "$now" = "$from" ] && return 0
        done
        lost "walking $1 left sector $from for good (now in ${now:-no sector})"
        return
    done
}
