# Sourced by the scripts that run a test on the sanitizer build.
# sanitizer_build DIR configures DIR (taken from the current directory when
# relative) with the sanitizers unless it is configured already, builds it
# and sets build to its absolute path; then exports the sanitizers'
# options, each unless it is set. Exits when the build fails.
#
# shellcheck shell=bash
sanitizer_build() {
    local tree
    tree=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
    build=$1
    case "$build" in /*) ;; *) build=$PWD/$build ;; esac
    if [ ! -f "$build/CMakeCache.txt" ]; then
        cmake -S "$tree" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DVORLANE_SANITIZE=ON || exit 1
    fi
    cmake --build "$build" -j "$(nproc)" >/dev/null || { echo "the build failed"; exit 1; }

    export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$tree/tests/lsan.supp:print_suppressions=0}
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
}
