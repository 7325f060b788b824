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
# shellcheck source=scripts/sanitizer_build.sh
source "$root/scripts/sanitizer_build.sh"
sanitizer_build "${2:-$root/build/asan}"
exec bash "$root/tests/with_own_xvfb.sh" bash "$root/tests/app/soak_test.sh" \
    "$build/tests/app/program/vorlane_test_program" "$root/config/scene.txt" "$build/data" \
    "$build/tests/app/soak_long" "$frames"
