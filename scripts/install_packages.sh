#!/usr/bin/env bash
# Installs the Debian packages the build, the program, the tests and the
# benchmarks need, those of them that are not installed yet. With every one
# installed it changes nothing, says nothing and needs neither root nor the
# network; otherwise it runs apt-get update and installs the missing ones,
# through sudo when not run as root.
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

# dpkg-query prints one status per installed architecture of a package,
# and nothing (with status 1) for a package it has never seen.
missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}\n' "$package" 2>/dev/null || true)
    [[ $'\n'"$status"$'\n' == *$'\ninstalled\n'* ]] || missing+=("$package")
done
[ "${#missing[@]}" -eq 0 ] && exit 0

echo "installing the missing packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
    sudo=()
elif command -v sudo >/dev/null; then
    sudo=(sudo)
else
    echo "installing them needs root: run this as root or with sudo installed" >&2
    exit 1
fi
# env, not an assignment before sudo: sudo would drop the variable.
"${sudo[@]}" apt-get update
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
