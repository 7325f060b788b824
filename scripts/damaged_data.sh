#!/usr/bin/env bash
# Runs the whole damaged-data test: both demonstrations on every damaged
# copy of every file they read (tests/app/damaged_data_test.sh "all"), in
# the sanitizer build by default. CI runs a fixed share of the cases.
#
# Usage: scripts/damaged_data.sh [build-dir]; the build directory (default
# build/asan, configured with the sanitizers) is configured and built here.
# VORLANE_DAMAGE_JOBS sets the workers (default half the cores). The result
# of every case is in <build-dir>/tests/app/damaged_data_all/results.txt.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/sanitizer_build.sh
source "$root/scripts/sanitizer_build.sh"
sanitizer_build "${1:-$root/build/asan}"

export VORLANE_DAMAGE_JOBS=${VORLANE_DAMAGE_JOBS:-$(($(nproc) / 2 > 0 ? $(nproc) / 2 : 1))}
exec bash "$root/tests/app/damaged_data_test.sh" "$build/tests/app/program/vorlane_test_program" \
    "$root/config" "$build/data" "$build/tests/app/damaged_data_all" all
