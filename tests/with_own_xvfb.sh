#!/usr/bin/env bash
# Runs a command on a virtual X server of its own, so tests that move or read
# the mouse pointer never share it with another test.
set -u
source "$(dirname "$0")/../scripts/xvfb.sh"
start_xvfb || exit 1
export SDL_VIDEODRIVER=x11
"$@"
