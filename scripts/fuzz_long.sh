#!/usr/bin/env bash
# Long fuzzing: runs every fuzz target for the given minutes (default 60),
# several side by side (one per core at most), each from the corpus it kept
# from earlier runs and the committed seeds in fuzz/corpus/<name>/. After
# each run the kept corpus and the run's new inputs are merged into the
# smallest set with the same coverage, kept under the build tree. Prints,
# per target, the runs made (in this run, and in all runs on the kept
# corpus), the coverage reached and what it found.
#
# Usage: scripts/fuzz_long.sh [minutes] [target...]
# Environment: VORLANE_FUZZ_JOBS targets at once (default: the cores less
# two, at most the number of targets); VORLANE_FUZZ_RUNS stops a target
# once it has made that many runs (default: only the time); VORLANE_FUZZ_BUILD
# the build tree (default build/fuzz, configured and built here);
# ASAN_OPTIONS (default malloc_context_size=8, see below).
# A finding (crash, leak, timeout, allocation above 512 MiB) stays in
# <build>/fuzz_long/<target>/findings/; the script ends with status 1.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
minutes=${1:-60}
shift $(($# > 0 ? 1 : 0))
[[ "$minutes" =~ ^[0-9]+$ ]] && [ "$minutes" -ge 1 ] || { echo "minutes must be a whole number from 1 up, not '$minutes'"; exit 2; }
build=${VORLANE_FUZZ_BUILD:-$root/build/fuzz}
cores=$(nproc)

echo "== building the fuzz targets in $build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DVORLANE_FUZZ=ON -DVORLANE_TESTS=OFF >/dev/null || exit 1
cmake --build "$build" -j "$cores" >/dev/null || { echo "the fuzz build failed"; exit 1; }

targets=()
if [ $# -gt 0 ]; then
    for name in "$@"; do
        [ -x "$build/fuzz/$name" ] || { echo "no fuzz target $name in $build/fuzz"; exit 2; }
        targets+=("$name")
    done
else
    for target in "$build"/fuzz/*_fuzz; do
        targets+=("$(basename "$target")")
    done
fi
jobs=${VORLANE_FUZZ_JOBS:-$((cores > 2 ? cores - 2 : 1))}
[ "$jobs" -le "$cores" ] || jobs=$cores
[ "$jobs" -le "${#targets[@]}" ] || jobs=${#targets[@]}
[ "$jobs" -ge 1 ] || jobs=1
seconds=$((minutes * 60))
# AddressSanitizer keeps the call stack of every allocation and free it
# sees, each distinct one for good. Trees of hundreds of levels, freed
# level by level, make distinct stacks of 30 frames by the thousand: the
# collision reader's resident memory grew by about 200 MiB a million runs
# and would pass the limit below before ten million. Stacks of 8 frames
# grow it a seventh as fast and still show where a faulty block was made
# and freed.
export ASAN_OPTIONS=${ASAN_OPTIONS:-malloc_context_size=8}
runs_flag=()
[ -n "${VORLANE_FUZZ_RUNS:-}" ] && runs_flag=(-runs="$VORLANE_FUZZ_RUNS")

# The longest input each target is given. The readers of text walk every
# token through streams, some twice, so their time per run grows with the
# input: they get inputs of up to 8 KiB, which hold every structure of
# their files many times over, and the compiled map reader, the slowest,
# maps of up to a kilobyte (several areas, portals and nodes). So each
# makes ten million runs in well under an hour on one core; the binary
# readers take inputs of 64 KiB.
max_len_of() {
    case "$1" in
    portal_map_fuzz) echo 1024 ;;
    collision_set_bsp_fuzz | entity_map_fuzz | file_input_text_fuzz | material_script_fuzz | \
        shader_declarations_fuzz) echo 8192 ;;
    *) echo 65536 ;;
    esac
}

# fuzz_one NAME: one run of the target on its kept corpus, then the merge.
fuzz_one() {
    local name=$1 dir="$build/fuzz_long/$1" seeds="$root/fuzz/corpus/${1%_fuzz}" status
    # new/ may still hold the inputs of a run that was stopped before its
    # merge: they are fuzzed and merged with the rest.
    rm -rf "$dir/merged"
    mkdir -p "$dir/corpus" "$dir/findings" "$dir/new" "$dir/merged"
    # New inputs go to new/; the kept corpus and the committed seeds are
    # only read. No reader may ask for one allocation above 512 MiB.
    (cd "$dir" && "$build/fuzz/$name" -max_total_time="$seconds" "${runs_flag[@]}" -timeout=10 \
        -rss_limit_mb=2048 -malloc_limit_mb=512 -max_len="$(max_len_of "$name")" \
        -print_final_stats=1 -artifact_prefix="$dir/findings/" \
        new corpus "$seeds" >fuzz.log 2>&1)
    status=$?
    echo "$status" >"$dir/status"
    # The runs of every run of the script so far, one line each.
    echo "$(sed -n 's/^stat::number_of_executed_units: *\([0-9]*\).*/\1/p' "$dir/fuzz.log" | tail -n 1)" \
        >>"$dir/runs_history"
    # The smallest set of the kept, new and seed inputs with the coverage
    # of all of them becomes the kept corpus.
    if (cd "$dir" && "$build/fuzz/$name" -merge=1 -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=512 \
        -max_len="$(max_len_of "$name")" merged corpus new "$seeds" >merge.log 2>&1); then
        rm -rf "$dir/corpus" "$dir/new"
        mv "$dir/merged" "$dir/corpus"
    else
        echo "merge failed, see $dir/merge.log" >"$dir/merge_failed"
    fi
}

echo "== fuzzing ${#targets[@]} targets for $minutes min each, $jobs at a time"
running=0
for name in "${targets[@]}"; do
    rm -f "$build/fuzz_long/$name/status" "$build/fuzz_long/$name/merge_failed"
    fuzz_one "$name" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait -n
        running=$((running - 1))
    fi
done
wait

# stat NAME LOG: the number after "stat::NAME:" in a libFuzzer log.
stat_of() {
    sed -n "s/^stat::$1: *\([0-9]*\).*/\1/p" "$2" | tail -n 1
}

failed=0
printf '%-26s %12s %12s %8s %8s %8s  %s\n' target runs "all runs" cov ft corpus result
for name in "${targets[@]}"; do
    dir="$build/fuzz_long/$name"
    log="$dir/fuzz.log"
    runs=$(stat_of number_of_executed_units "$log")
    # The last status line holds the coverage reached: "#N ... cov: C ft: F".
    line=$(grep -a '^#[0-9]*[[:space:]]*\(pulse\|NEW\|REDUCE\|DONE\|INITED\).*cov:' "$log" | tail -n 1)
    cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$line")
    ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$line")
    corpus=$(find "$dir/corpus" -type f | wc -l)
    all=$(awk '{ n += $1 } END { print n + 0 }' "$dir/runs_history" 2>/dev/null)
    status=$(cat "$dir/status" 2>/dev/null || echo missing)
    result=ok
    if [ "$status" != 0 ]; then
        failed=1
        finding=$(ls "$dir/findings" 2>/dev/null | head -n 1)
        result="FAILED (status $status${finding:+, $finding})"
    fi
    [ -f "$dir/merge_failed" ] && { result="$result, merge failed"; failed=1; }
    printf '%-26s %12s %12s %8s %8s %8s  %s\n' "$name" "${runs:-?}" "${all:-?}" "${cov:-?}" "${ft:-?}" "$corpus" "$result"
done
for name in "${targets[@]}"; do
    dir="$build/fuzz_long/$name"
    if [ "$(cat "$dir/status" 2>/dev/null)" != 0 ]; then
        echo "== $name"
        grep -a -A 30 'ERROR: \|==ERROR\|runtime error\|SUMMARY' "$dir/fuzz.log" | head -n 60
    fi
done
echo "corpora and logs: $build/fuzz_long/<target>/"
exit "$failed"
