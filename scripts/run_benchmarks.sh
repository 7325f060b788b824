#!/usr/bin/env bash
# Builds and runs the benchmarks, then prints the table of figures with
# their goals and writes it as CSV (build/benchmarks/results/).
#
#   bash scripts/run_benchmarks.sh          every size, VORLANE_BENCH_REPETITIONS
#                                           repetitions (default 7); also
#                                           updates docs/portal_scaling.png
#                                           and docs/benchmarks.csv
#   bash scripts/run_benchmarks.sh --ci BUILD_DIR
#                                           each benchmark once on its
#                                           smallest size, from a tree
#                                           already built with
#                                           -DVORLANE_BENCH=ON; no timing
#                                           is judged
#
# The machines are shared and noisy: each figure is a ratio of two medians
# whose repetitions take turns in one process.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

ci=0
if [ "${1:-}" = "--ci" ]; then
    ci=1
    build=$(cd "${2:?usage: run_benchmarks.sh --ci BUILD_DIR}" && pwd)
else
    build=$root/build/benchmarks
    bash "$root/scripts/install_packages.sh"
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVORLANE_TESTS=OFF -DVORLANE_BENCH=ON
    cmake --build "$build" -j "$(nproc)"
fi

if [ -z "${DISPLAY:-}" ]; then
    source "$root/scripts/xvfb.sh"
    start_xvfb
fi
export SDL_VIDEODRIVER=x11

results=$build/results
rm -rf "$results"
mkdir -p "$results"
bin=$build/bench

if [ "$ci" = 1 ]; then
    runs=(--benchmark_repetitions=1 --benchmark_min_time=0.001)
    map=(--rooms=5 --density=1)
    side=64
else
    runs=(--benchmark_repetitions="${VORLANE_BENCH_REPETITIONS:-7}" --benchmark_enable_random_interleaving=true
          --benchmark_report_aggregates_only=true)
    map=(--rooms=45 --density=5)
    side=4096
fi

# run NAME PROGRAM ARGS...: the program's JSON goes to results/NAME.json.
run() {
    local name=$1
    shift
    echo "== $name"
    "$@" "${runs[@]}" --benchmark_out="$results/$name.json" --benchmark_out_format=json
}

if [ "$ci" = 1 ]; then
    run portal_frame "$bin/vorlane_portal_frame_bench" --rooms=5 --program_rooms=5
else
    # Every size in one process. Slow plain frames at the larger sizes: a
    # repetition is at least half a second of frames, and never less than
    # one frame.
    run portal_frame "$bin/vorlane_portal_frame_bench" --rooms=5,10,20,40 --program_rooms=20,40 \
        --benchmark_min_time=0.5
fi
run map_load "$bin/vorlane_map_load_bench" "${map[@]}"
echo "== map_peak"
"$bin/vorlane_map_load_bench" --peak_memory "${map[@]}" | tee "$results/map_peak.json"
run image_decode "$bin/vorlane_image_decode_bench" --side="$side"
run startup "$bin/vorlane_startup_bench" --config=scene.txt
if [ "$ci" = 1 ]; then
    echo "== configuration reader"
    "$bin/vorlane_bench" --benchmark_min_time=0.001
fi

echo
if [ "$ci" = 1 ]; then
    python3 "$root/bench/make_table.py" --smoke "$results"
else
    python3 "$root/bench/make_table.py" "$results"
fi
if [ "$ci" = 0 ]; then
    mkdir -p "$root/docs"
    cp "$results/benchmarks.csv" "$root/docs/benchmarks.csv"
    [ -f "$results/portal_scaling.png" ] && cp "$results/portal_scaling.png" "$root/docs/portal_scaling.png"
    echo
    echo "Table: $results/benchmarks.md, CSV: $results/benchmarks.csv (copied to docs/), plot: docs/portal_scaling.png"
fi
