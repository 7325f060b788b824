#!/usr/bin/env bash
# Installs what is needed, builds the program and runs it. Without a display
# it runs on a virtual X server. Arguments go to the program (a
# configuration file name; default scene.txt beside the program).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

bash "$root/scripts/install_packages.sh"
cmake -S "$root" -B "$root/build/release" -DCMAKE_BUILD_TYPE=Release -DVORLANE_TESTS=OFF
cmake --build "$root/build/release" -j "$(nproc)"

if [ -z "${DISPLAY:-}" ]; then
    source "$root/scripts/xvfb.sh"
    start_xvfb
fi
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-x11}

status=0
"$root/build/release/bin/vorlane" "$@" || status=$?
echo "vorlane exited with status $status; its log, build/release/bin/log.txt:"
cat "$root/build/release/bin/log.txt"
exit "$status"
