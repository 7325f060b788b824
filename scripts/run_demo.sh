#!/usr/bin/env bash
# Builds the program when needed and runs it (scripts/release_build.sh:
# packages are installed only when missing; VORLANE_DEMO_BUILD names a tree
# built already). Without a display it runs on a virtual X server of its
# own and says so. Arguments go to the program (a configuration file name;
# default scene.txt beside the program). When the program has ended, its
# log is printed and the script ends with the program's status.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/release_build.sh
source "$root/scripts/release_build.sh"
release_build

if [ -z "${DISPLAY:-}" ]; then
    # shellcheck source=scripts/xvfb.sh
    source "$root/scripts/xvfb.sh"
    start_xvfb
    echo "No display: vorlane runs on the virtual X display $DISPLAY (Xvfb), where nothing shows it; Ctrl-C stops it."
fi
# Forced: on a display it cannot open, SDL would otherwise fall back to its
# text-mode driver, which takes over the terminal.
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-x11}

status=0
"$build/bin/vorlane" "$@" || status=$?
echo "vorlane exited with status $status; its log, $build/bin/log.txt:"
cat "$build/bin/log.txt" || true
exit "$status"
