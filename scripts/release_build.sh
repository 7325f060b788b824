# Sourced by the scripts that run the demonstrations. release_build sets
# build to the tree they run from, with the program in build/bin/:
# VORLANE_DEMO_BUILD when it is set (a tree built already, of any build
# type, used as it stands: nothing is installed or built); otherwise
# build/release, after installing the packages that are missing,
# configured when it is new and brought up to date. Exits when the build
# fails or the program is not there.
#
# shellcheck shell=bash
release_build() {
    local tree
    tree=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
    build=${VORLANE_DEMO_BUILD:-}
    if [ -z "$build" ]; then
        build=$tree/build/release
        bash "$tree/scripts/install_packages.sh" || exit 1
        if [ ! -f "$build/CMakeCache.txt" ]; then
            cmake -S "$tree" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVORLANE_TESTS=OFF || exit 1
        fi
        cmake --build "$build" -j "$(nproc)" || exit 1
    fi
    case "$build" in /*) ;; *) build=$PWD/$build ;; esac
    if [ ! -x "$build/bin/vorlane" ]; then
        echo "no program $build/bin/vorlane: build that tree first" >&2
        exit 1
    fi
}
