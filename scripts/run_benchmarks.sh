#!/usr/bin/env bash
# Builds and runs the benchmarks, then prints the table of figures with
# their goals and writes it, as Markdown and CSV, with the plot, into the
# build tree's results/ directory. Nothing outside build/ changes unless
# --update-docs asks for it.
#
#   bash scripts/run_benchmarks.sh          every size, VORLANE_BENCH_REPETITIONS
#                                           repetitions (default 7), into
#                                           build/benchmarks/results/
#   bash scripts/run_benchmarks.sh --update-docs
#                                           the same, then copies the CSV
#                                           and the plot over the tracked
#                                           docs/benchmarks.csv and
#                                           docs/portal_scaling.png
#   bash scripts/run_benchmarks.sh --ci BUILD_DIR
#                                           each benchmark once on its
#                                           smallest size, from a tree
#                                           already built with
#                                           -DVORLANE_BENCH=ON, into
#                                           BUILD_DIR/results/; no timing
#                                           is judged
#
# The machines are shared and noisy: each figure is a ratio of two medians
# whose repetitions take turns in one process.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

ci=0
update_docs=0
case "${1:-}" in
    ""|--ci) ;;
    --update-docs) update_docs=1 ;;
    *)
        echo "usage: run_benchmarks.sh [--update-docs | --ci BUILD_DIR]" >&2
        exit 2
        ;;
esac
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
    sides=64
else
    runs=(--benchmark_repetitions="${VORLANE_BENCH_REPETITIONS:-7}" --benchmark_enable_random_interleaving=true
          --benchmark_report_aggregates_only=true)
    map=(--rooms=45 --density=5)
    sides=256,1024,4096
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
run image_decode "$bin/vorlane_image_decode_bench" --sides="$sides"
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
echo
echo "Table: $results/benchmarks.md, CSV: $results/benchmarks.csv"
if [ -f "$results/portal_scaling.png" ]; then
    echo "Plot: $results/portal_scaling.png"
fi
if [ "$update_docs" = 1 ]; then
    mkdir -p "$root/docs"
    cp "$results/benchmarks.csv" "$root/docs/benchmarks.csv"
    echo "Copied to docs/benchmarks.csv"
    if [ -f "$results/portal_scaling.png" ]; then
        cp "$results/portal_scaling.png" "$root/docs/portal_scaling.png"
        echo "Copied to docs/portal_scaling.png"
    fi
fi
