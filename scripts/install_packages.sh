#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
set -euo pipefail

packages=(
    build-essential cmake pkg-config
    libsdl1.2-dev libx11-dev libgl1-mesa-dev libglu1-mesa-dev libgl1-mesa-dri
    xvfb xauth xdotool x11-utils x11-apps
    clang libclang-rt-14-dev libgtest-dev libbenchmark-dev
    netpbm
    # The benchmarks: the reference image decoder, the table and the plot.
    libstb-dev python3 gnuplot-nox
)

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
"${sudo[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${packages[@]}"
