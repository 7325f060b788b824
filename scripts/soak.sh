#!/usr/bin/env bash
# The sanitizer soak: the portal-world demonstration built with
# AddressSanitizer and UndefinedBehaviorSanitizer, with the leak checker,
# walked through every area for the given frames (default 5,000), the
# shaders cycled and both overlays toggled (tests/app/soak_test.sh). CI
# runs one round of the walk.
#
# Usage: scripts/soak.sh [frames] [build-dir]; the build directory
# (default build/asan, configured with the sanitizers) is built here. The
# run's log stays in <build-dir>/tests/app/soak_long/.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
frames=${1:-5000}
build=${2:-$root/build/asan}
case "$build" in /*) ;; *) build=$PWD/$build ;; esac

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DVORLANE_SANITIZE=ON || exit 1
fi
cmake --build "$build" -j "$(nproc)" >/dev/null || { echo "the build failed"; exit 1; }

export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp:print_suppressions=0}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
exec bash "$root/tests/with_own_xvfb.sh" bash "$root/tests/app/soak_test.sh" \
    "$build/tests/app/program/vorlane_test_program" "$root/config/scene.txt" "$build/data" \
    "$build/tests/app/soak_long" "$frames"
