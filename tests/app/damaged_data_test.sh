#!/usr/bin/env bash
# Runs the demonstrations on damaged copies of every file they read, one
# file at a time: each configuration, and every data file that the log of
# an undamaged run or the configuration names. Each file is cut (to 0
# bytes, inside its header, inside each of its sections, one byte short),
# gets bytes flipped at fixed seeded positions, and is replaced by a
# directory. Every run must either draw frames and end with status 0 on
# Escape, or end with status 255 (a configuration that cannot be started)
# or 1 (the window system) with an error line naming what failed. No run
# may crash, hang (each is killed after a timeout), leave a sanitizer
# report or change the directory it was started from. Whether a run that
# drew frames logged a line about its file is listed with its result
# ("reported", "other warnings" or "silent"): the image and mesh readers
# fall back without a word by design.
#
# Usage: damaged_data_test.sh PROGRAM CONFIG_DIR DATA_DIR ARTEFACT_DIR
#        [all | ci] [CONFIGURATION...]
# "ci" (the default) runs a fixed share of the cases, spread over every
# file and every kind of damage; "all" runs every case. The configurations
# default to scene.txt and room.txt. Runs in parallel, each worker on an X
# server of its own (VORLANE_DAMAGE_JOBS workers, default 3); every case is
# killed after VORLANE_DAMAGE_TIMEOUT seconds (default 60). The results of
# every case are in ARTEFACT_DIR/results.txt, with the logs of the cases
# that failed.
set -u
program=$1
config_dir=$2
data=$(cd "$3" && pwd)
artefacts=$4
selection=${5:-ci}
shift 5 2>/dev/null || shift $#
configurations=("$@")
[ ${#configurations[@]} -gt 0 ] || configurations=(scene.txt room.txt)
jobs=${VORLANE_DAMAGE_JOBS:-3}
case_timeout=${VORLANE_DAMAGE_TIMEOUT:-60}
# llvmpipe starts a thread per core for every run; a few are plenty for a
# few frames, and the workers run side by side.
export LP_NUM_THREADS=${LP_NUM_THREADS:-2}
export SDL_VIDEODRIVER=x11
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tests/app/lib.sh
source "$here/lib.sh"
# shellcheck source=scripts/xvfb.sh
source "$here/../../scripts/xvfb.sh"

case "$selection" in
all | ci) ;;
*) echo "FAIL: selection '$selection' is neither all nor ci"; exit 1 ;;
esac
need_tools xdotool Xvfb od dd

make_work
mkdir -p "$artefacts"
rm -rf "${artefacts:?}"/failed
rm -f "$artefacts/results.txt"
mkdir -p "$artefacts/failed"

# --- One run of the program -----------------------------------------------

# run_program APP START CONFIGURATION OUT: runs APP/bin/vorlane from the
# directory START; once it renders, waits a moment and holds Escape. Leaves
# in OUT the status, the log and the standard error of the run.
run_program() {
    local app=$1 start=$2 config=$3 out=$4 pid status i
    rm -f "$app/bin/log.txt"
    (cd "$start" && exec timeout -s KILL "$case_timeout" "$app/bin/vorlane" "$config" \
        >"$out.stdout" 2>"$out.stderr") &
    pid=$!
    # The run either starts rendering or ends.
    wait_for_line "$app/bin/log.txt" '( ) Start rendering' "$case_timeout" "$pid"
    if kill -0 "$pid" 2>/dev/null; then
        # The first poll of the frame loop follows the start at once; after
        # a moment Escape meets a loop that has drawn frames. On the way the
        # pointer, put 250 pixels right of the centre of an 800 x 600
        # window again and again, turns the camera round, so the frames
        # look through every side of the damaged world. Without a window
        # manager every window sits at (0, 0), and keys go to the window
        # under the pointer.
        sleep 0.3
        for ((i = 0; i < 12; i++)); do
            xdotool mousemove 650 300 2>/dev/null
            sleep 0.08
        done
        xdotool mousemove 0 0 keydown Escape 2>/dev/null
    fi
    wait "$pid"
    status=$?
    xdotool keyup Escape 2>/dev/null
    echo "$status" >"$out.status"
    cp "$app/bin/log.txt" "$out.log" 2>/dev/null || : >"$out.log"
}

# A tree the program runs in: bin/ with the program and the
# configurations, data/ with a link to every data file, so a case damages
# its file by replacing one link.
make_app() {
    local app=$1 config
    mkdir -p "$app/bin" "$app/start"
    cp "$program" "$app/bin/vorlane"
    for config in "${configurations[@]}"; do
        cp "$config_dir/$config" "$app/bin/$config"
    done
    cp -rs "$data" "$app/data"
}

# --- The files and their damage -------------------------------------------

# The first line of each section, by kind of file.
section_pattern() {
    case "$1" in
    config) echo '^[A-Za-z]' ;;
    proc) echo '^(model|interAreaPortals|nodes|shadowModel) ' ;;
    map | mtr) echo '^\{' ;;
    glsl) echo '^\[' ;;
    mesh) echo '^(format vertex|num_vertices|vertices$|indices$)' ;;
    esac
}

kind_of() {
    case "$1" in
    config:*) echo config ;;
    *.proc) echo proc ;;
    *.map) echo map ;;
    *.mtr) echo mtr ;;
    *.glsl) echo glsl ;;
    *.tga) echo tga ;;
    */meshes/*.txt) echo mesh ;;
    *) echo other ;;
    esac
}

# cut_points KIND FILE: "OFFSET LABEL" lines, one per cut of the file.
cut_points() {
    local kind=$1 file=$2 size starts=() i next
    size=$(stat -c %s "$file")
    echo "0 empty"
    if [ "$kind" = tga ]; then
        # An 18-byte header, the image identification, the colour map
        # (none in these files), then the pixels.
        local id_length
        id_length=$(od -An -tu1 -j0 -N1 "$file" | tr -d ' ')
        echo "9 header"
        echo "18 after-header"
        [ "${id_length:-0}" -gt 0 ] && echo "$((18 + id_length / 2)) id"
        local pixels=$((18 + ${id_length:-0}))
        echo "$((pixels + (size - pixels) / 2)) pixels"
        echo "$((size - 1)) one-short"
        return
    fi
    local pattern
    pattern=$(section_pattern "$kind")
    if [ -n "$pattern" ]; then
        while IFS=: read -r offset _; do
            starts+=("$offset")
        done < <(grep -abE "$pattern" "$file")
    fi
    if [ ${#starts[@]} -eq 0 ]; then
        echo "$((size / 2)) middle"
    else
        [ "${starts[0]}" -gt 1 ] && echo "$((starts[0] / 2)) header"
        for ((i = 0; i < ${#starts[@]}; i++)); do
            next=$size
            [ $((i + 1)) -lt ${#starts[@]} ] && next=${starts[i + 1]}
            echo "$(((starts[i] + next) / 2)) section-$((i + 1))"
        done
    fi
    echo "$((size - 1)) one-short"
}

# header_length KIND FILE: the bytes the header flips keep to.
header_length() {
    local size
    size=$(stat -c %s "$2")
    if [ "$1" = tga ]; then
        echo 18
        return
    fi
    local pattern first=
    pattern=$(section_pattern "$1")
    # Up to the first section; a file whose first line opens a section
    # has its header up to the second.
    if [ -n "$pattern" ]; then
        first=$(grep -abE "$pattern" "$2" | sed -n '1{s/:.*//;p}')
        [ "${first:-0}" -gt 1 ] || first=$(grep -abE "$pattern" "$2" | sed -n '2{s/:.*//;p}')
    fi
    [ "${first:-0}" -gt 1 ] || first=$size
    echo "$first"
}

# flip_bytes FILE SEED COUNT LIMIT: flips COUNT bytes of FILE among its
# first LIMIT, at positions and with masks that only SEED decides.
flip_bytes() {
    local file=$1 seed=$2 count=$3 limit=$4 k h position mask old
    h=$((seed * 2654435761 + 97))
    for ((k = 0; k < count; k++)); do
        h=$(((h * 6364136223846793005 + 1442695040888963407) & 0x7fffffffffffffff))
        position=$(((h >> 17) % limit))
        mask=$(((h >> 7) % 255 + 1))
        old=$(od -An -tu1 -j"$position" -N1 "$file" | tr -d ' ')
        [ -n "$old" ] || continue
        printf "\\$(printf '%03o' $((old ^ mask)))" |
            dd of="$file" bs=1 seek="$position" conv=notrunc status=none
    done
}

# Every case as "CONFIGURATION|FILE|DAMAGE|ARGUMENT|LABEL"; FILE is the
# path the configuration uses (relative to bin/), or "config:NAME".
list_cases() {
    local config=$1 files=() file kind source size n=0
    files+=("config:$config")
    # Every data file the undamaged run's log names, and every file the
    # configuration names, that exists.
    while read -r file; do
        [ -f "$work/clean/bin/$file" ] && files+=("$file")
    done < <({
        grep -o '\.\./data/[^ ]*' "$work/clean_$config.log"
        grep -o '\.\./data/[^ ]*' "$config_dir/$config"
    } | sort -u)
    for file in "${files[@]}"; do
        kind=$(kind_of "$file")
        source=$(source_path "$config" "$file")
        size=$(stat -L -c %s "$source")
        while read -r offset label; do
            [ "$offset" -lt "$size" ] && echo "$config|$file|cut|$offset|cut-$label"
        done < <(cut_points "$kind" "$source" | sort -n -u -k1,1)
        echo "$config|$file|flip|1:2:$(header_length "$kind" "$source")|flip-header"
        echo "$config|$file|flip|2:8:$size|flip-8"
        echo "$config|$file|flip|3:32:$size|flip-32"
        echo "$config|$file|directory||directory"
    done
}

# damage APP CASE: puts the damaged file in place; restore APP CASE puts
# the original back.
target_path() {
    local app=$1 config=$2 file=$3
    if [[ "$file" == config:* ]]; then
        echo "$app/bin/${file#config:}"
    else
        echo "$app/bin/$file"
    fi
}

source_path() {
    local config=$1 file=$2
    if [[ "$file" == config:* ]]; then
        echo "$config_dir/${file#config:}"
    else
        echo "$data/${file#../data/}"
    fi
}

damage() {
    local app=$1 config=$2 file=$3 kind=$4 argument=$5 target source seed count limit
    target=$(target_path "$app" "$config" "$file")
    source=$(source_path "$config" "$file")
    rm -rf "$target"
    case "$kind" in
    cut) head -c "$argument" "$source" >"$target" ;;
    flip)
        IFS=: read -r seed count limit <<<"$argument"
        cp "$source" "$target"
        flip_bytes "$target" "$seed" "$count" "$limit"
        ;;
    directory) mkdir "$target" ;;
    esac
}

restore() {
    local app=$1 config=$2 file=$3 target source
    target=$(target_path "$app" "$config" "$file")
    source=$(source_path "$config" "$file")
    rm -rf "$target"
    if [[ "$file" == config:* ]]; then
        cp "$source" "$target"
    else
        ln -s "$source" "$target"
    fi
}

# --- Judging one case ----------------------------------------------------

# judge OUT CONFIG FILE DAMAGE START: prints "OUTCOME DETAIL"; OUTCOME is
# "frames", "refused" or "window" for a sound run, "FAIL-..." otherwise.
judge() {
    local out=$1 config=$2 file=$3 kind=$4 start=$5 status frames name problems
    status=$(cat "$out.status")
    name=${file#config:}
    name=${name##*/}
    if [ -n "$(ls -A "$start")" ]; then
        echo "FAIL-start-directory gained $(ls -A "$start" | head -n 3 | tr '\n' ' ')"
        return
    fi
    if grep -aq 'Sanitizer\|runtime error' "$out.stderr"; then
        echo "FAIL-sanitizer $(grep -a -m 1 'Sanitizer\|runtime error' "$out.stderr")"
        return
    fi
    # Errors and warnings that the undamaged run did not have.
    problems=$(grep -a '^<!>\|^(!)' "$out.log" | grep -avxF -f "$work/clean_$config.problems")
    case "$status" in
    0)
        frames=$(frames_drawn "$out.log")
        if [ -z "$frames" ] || [ "$frames" -lt 1 ]; then
            echo "FAIL-no-frames status 0 without frames drawn"
            return
        fi
        if grep -aqF -- "$name" <<<"$problems"; then
            echo "frames $frames, reported"
        elif [ -n "$problems" ]; then
            echo "frames $frames, other warnings"
        else
            echo "frames $frames, silent"
        fi
        ;;
    255 | 1)
        local word=refused
        [ "$status" = 1 ] && word=window
        if [ -z "$(grep -a '^<!>' "$out.log")" ]; then
            echo "FAIL-no-log-line status $status without an error line"
        elif [[ "$file" != config:* ]] && ! grep -aqF -- "$name" <<<"$problems"; then
            echo "FAIL-unnamed status $status without a line naming $name: $(grep -a '^<!>' "$out.log" | tail -n 1)"
        else
            echo "$word $status: $(grep -a '^<!>' "$out.log" | tail -n 1 | sed 's/^<!> *//')"
        fi
        ;;
    137) echo "FAIL-hang killed after $case_timeout s" ;;
    *) echo "FAIL-crash status $status" ;;
    esac
}

# --- The workers -----------------------------------------------------------

# worker NUMBER: runs the cases whose index modulo the worker count is
# NUMBER, each result as one line in results/INDEX.
worker() {
    local number=$1 index=0 line config file kind argument label out verdict
    local app="$work/app$number"
    start_xvfb || { echo "worker $number: Xvfb did not start" >"$work/results/worker$number"; return; }
    make_app "$app"
    while IFS= read -r line; do
        if [ $((index % jobs)) -eq "$number" ]; then
            IFS='|' read -r config file kind argument label <<<"$line"
            out="$work/out/$index"
            damage "$app" "$config" "$file" "$kind" "$argument"
            if [ -d "$(target_path "$app" "$config" "$file")" ]; then
                : >"$out.damaged_is_directory"
            else
                cp "$(target_path "$app" "$config" "$file")" "$out.damaged"
            fi
            # run_program prints nothing: what leak_checked says of the run
            # is the note of the case.
            leak_checked "$out.stderr" run_program "$app" "$app/start" "$config" "$out" >"$out.note"
            verdict=$(judge "$out" "$config" "$file" "$kind" "$app/start")
            [ -s "$out.note" ] && verdict="$verdict [$(cat "$out.note")]"
            restore "$app" "$config" "$file"
            rm -rf "${app:?}/start"/* "$app/start"/.[!.]* 2>/dev/null
            echo "case $index | $config | $file | $label | $verdict" >"$work/results/$index"
        fi
        index=$((index + 1))
    done <"$work/cases.txt"
}

# --- The undamaged runs, the cases, the runs -----------------------------

mkdir -p "$work/out" "$work/results"
start_xvfb || { echo "FAIL: Xvfb did not start"; exit 1; }
# start_xvfb set its own exit trap: the scratch directory goes too.
trap 'kill "$VORLANE_XVFB_PID" 2>/dev/null; rm -rf "$work"' EXIT
make_app "$work/clean"
for config in "${configurations[@]}"; do
    run_program "$work/clean" "$work/clean/start" "$config" "$work/clean_$config"
    status=$(cat "$work/clean_$config.status")
    frames=$(frames_drawn "$work/clean_$config.log")
    if [ "$status" != 0 ] || [ -z "$frames" ] || [ "$frames" -lt 1 ]; then
        echo "FAIL: the undamaged $config did not run (status $status)"
        cat "$work/clean_$config.log" "$work/clean_$config.stderr"
        exit 1
    fi
    grep '^<!>\|^(!)' "$work/clean_$config.log" >"$work/clean_$config.problems"
    echo "undamaged $config: $frames frames"
done
kill "$VORLANE_XVFB_PID" 2>/dev/null
trap 'rm -rf "$work"' EXIT

for config in "${configurations[@]}"; do
    list_cases "$config"
done >"$work/all_cases.txt"
if [ "$selection" = all ]; then
    cp "$work/all_cases.txt" "$work/cases.txt"
else
    # Every file keeps two of its cases, which move on from file to file
    # through the kinds of damage.
    awk -F'|' '{ key = $1 "|" $2; if (!(key in number)) { number[key] = files++; seen[key] = 0 }
                 i = seen[key]++; n = number[key]
                 if (i % 6 == (2 * n) % 6 || i % 6 == (2 * n + 1) % 6) print }' \
        "$work/all_cases.txt" >"$work/cases.txt"
fi
total=$(wc -l <"$work/cases.txt")
echo "running $total of $(wc -l <"$work/all_cases.txt") cases ($selection) in $jobs workers"

pids=()
for ((w = 0; w < jobs; w++)); do
    worker "$w" &
    pids+=($!)
done
for pid in "${pids[@]}"; do
    wait "$pid"
done

failures=0
for ((index = 0; index < total; index++)); do
    if [ ! -f "$work/results/$index" ]; then
        echo "case $index | $(sed -n "$((index + 1))p" "$work/cases.txt" | tr "|" " ") | FAIL-not-run" >>"$artefacts/results.txt"
        failures=$((failures + 1))
        continue
    fi
    cat "$work/results/$index" >>"$artefacts/results.txt"
    if grep -aq '| FAIL-' "$work/results/$index"; then
        failures=$((failures + 1))
        mkdir -p "$artefacts/failed/$index"
        cp "$work/out/$index".* "$artefacts/failed/$index/" 2>/dev/null
        echo "FAIL: $(cat "$work/results/$index")"
    fi
done
cat "$work"/results/worker* 2>/dev/null

# The outcomes: how many cases ended which way.
echo "outcomes:"
LC_ALL=C sed 's/.* | \([A-Za-z-]*\)[ :].*/\1/; s/.* | \([A-Za-z-]*\)$/\1/' "$artefacts/results.txt" | sort | uniq -c
sed -n 's/ \[.*\]$//; s/.* | frames [0-9]*, \(.*\)$/drew frames, \1/p' "$artefacts/results.txt" | sort | uniq -c
again=$(grep -cF "[$leak_check_note]" "$artefacts/results.txt")
[ "$again" -eq 0 ] || printf "%7d run(s) made again without the leak check\n" "$again"
echo "outcomes by kind of damage:"
LC_ALL=C awk -F' [|] ' '{ split($4, label, "-"); split($5, verdict, "[ :,]"); print label[1], verdict[1] }' \
    "$artefacts/results.txt" | sort | uniq -c
echo "results of every case: $artefacts/results.txt"
if [ "$failures" -ne 0 ]; then
    echo "$failures of $total damaged-data cases failed; their logs are in $artefacts/failed"
    exit 1
fi
echo "all $total damaged-data cases passed"
