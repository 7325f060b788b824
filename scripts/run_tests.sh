#!/usr/bin/env bash
# Installs what is needed, then builds and runs the whole test suite: the
# tests in a plain build, the same tests built with AddressSanitizer and
# UndefinedBehaviorSanitizer, and every fuzz target for a bounded time from
# its seed corpus.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
fuzz_seconds=${VORLANE_FUZZ_SECONDS:-30}

bash "$root/scripts/install_packages.sh"

source "$root/scripts/xvfb.sh"
start_xvfb
export SDL_VIDEODRIVER=x11

echo "== plain build"
cmake -S "$root" -B "$root/build/test" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLANE_BENCH=ON
cmake --build "$root/build/test" -j "$jobs"
ctest --test-dir "$root/build/test" -j "$jobs" --output-on-failure --timeout 300

echo "== benchmarks, each once on its smallest size (no timing is judged)"
bash "$root/scripts/run_benchmarks.sh" --ci "$root/build/test"

echo "== sanitizer build"
cmake -S "$root" -B "$root/build/asan" -DCMAKE_BUILD_TYPE=Debug -DVORLANE_SANITIZE=ON
cmake --build "$root/build/asan" -j "$jobs"
LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0 \
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1} \
UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
    ctest --test-dir "$root/build/asan" -j "$jobs" --output-on-failure --timeout 600

echo "== fuzz targets, ${fuzz_seconds} s each"
cmake -S "$root" -B "$root/build/fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DVORLANE_FUZZ=ON -DVORLANE_TESTS=OFF
cmake --build "$root/build/fuzz" -j "$jobs"
pids=()
names=()
for target in "$root"/build/fuzz/fuzz/*_fuzz; do
    name=$(basename "$target")
    seeds="$root/fuzz/corpus/${name%_fuzz}"
    work="$root/build/fuzz/run/$name"
    rm -rf "$work"
    mkdir -p "$work/corpus"
    # New inputs go to the scratch corpus; the committed seeds are only read.
    # No reader may ask for one allocation above 512 MiB, whatever the input.
    (cd "$work" && "$target" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=512 \
        -max_len=65536 -print_final_stats=1 corpus "$seeds" >fuzz.log 2>&1) &
    pids+=($!)
    names+=("$name")
done
failed=0
for i in "${!pids[@]}"; do
    if wait "${pids[$i]}"; then
        echo "fuzz ${names[$i]}: ok"
    else
        echo "fuzz ${names[$i]}: FAILED"
        tail -n 60 "$root/build/fuzz/run/${names[$i]}/fuzz.log"
        failed=1
    fi
done
exit "$failed"
