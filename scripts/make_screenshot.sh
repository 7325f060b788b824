#!/usr/bin/env bash
# Makes the README's picture of the portal demonstration, docs/demo.png:
# the east room looking north through the arch into the gallery. The
# program runs on a virtual X server of its own, from the map's player
# start in the east room: the entity map holds it before the start in the
# hall, the one the camera would keep, which a copy of the map leaves out.
# Once the program has drawn frames for over a second, the screen is
# captured and the window's part of it written as PNG.
#
# Usage: scripts/make_screenshot.sh [output.png] (default docs/demo.png).
# The program comes from scripts/release_build.sh (build/release, built
# when needed, or the tree VORLANE_DEMO_BUILD names); the run's scratch
# tree and its log stay in <build>/screenshot/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
output=${1:-$root/docs/demo.png}
case "$output" in /*) ;; *) output=$PWD/$output ;; esac
# shellcheck source=scripts/release_build.sh
source "$root/scripts/release_build.sh"
release_build
for tool in Xvfb xdotool xwd xwdtopnm pamdepth pnmcut pnmtopng; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install_packages.sh)" >&2; exit 1; }
done

# The program runs from bin/ and reaches ../data: every entry of the
# tree's data/ but maps/, which holds the compiled map and the edited copy
# of the entity map.
work=$build/screenshot
rm -rf "$work"
mkdir -p "$work/bin" "$work/data/maps"
ln -s "$build/bin/vorlane" "$work/bin/vorlane"
cp "$build/bin/scene.txt" "$work/bin/scene.txt"
for entry in "$build/data"/*; do
    [ "$(basename "$entry")" = maps ] || ln -s "$entry" "$work/data/"
done
ln -s "$build/data/maps/demo.proc" "$work/data/maps/"
# Each entity is a block from a line "{" to a line "}".
awk '$0 == "{" { block = ""; inside = 1; hall = 0 }
     inside { block = block $0 "\n"; if ($0 == "\"name\" \"start_hall\"") hall = 1 }
     inside && $0 == "}" { inside = 0; if (!hall) printf "%s", block; next }
     !inside' "$build/data/maps/demo.map" >"$work/data/maps/demo.map"
if grep -q '"start_hall"' "$work/data/maps/demo.map" || ! grep -q '"start_east_room"' "$work/data/maps/demo.map"; then
    echo "the entity map has no player start named start_east_room before start_hall" >&2
    exit 1
fi

# shellcheck source=scripts/xvfb.sh
source "$root/scripts/xvfb.sh"
start_xvfb
export SDL_VIDEODRIVER=x11
# Without a window manager the window sits at (0, 0). The pointer waits
# at its centre: anywhere else, the first frame would turn the camera.
width=$(sed -n 's/^ *window_width \([0-9]*\)$/\1/p' "$work/bin/scene.txt" | head -n 1)
height=$(sed -n 's/^ *window_height \([0-9]*\)$/\1/p' "$work/bin/scene.txt" | head -n 1)
xdotool mousemove $((${width:-800} / 2)) $((${height:-600} / 2))
timeout -s KILL 120 "$work/bin/vorlane" scene.txt &
pid=$!

window=$(timeout 60 xdotool search --sync --name '^Vorlane, sector: ' | head -n 1) || true
if [ -z "$window" ]; then
    echo "the demonstration drew no frame; its log: $work/bin/log.txt" >&2
    exit 1
fi
# The caption shows a frame rate once a second of frames has passed: the
# textures are uploaded and the shaders compiled by then.
for ((i = 0; i < 200; i++)); do
    [[ "$(xdotool getwindowname "$window")" =~ fps:\ [1-9] ]] && break
    sleep 0.1
done
sleep 0.5
caption=$(xdotool getwindowname "$window")
if [[ ! "$caption" =~ ^Vorlane,\ sector:\ 2, ]]; then
    echo "the camera is not in the east room (sector 2): '$caption'" >&2
    exit 1
fi
eval "$(xdotool getwindowgeometry --shell "$window" | grep '^\(X\|Y\|WIDTH\|HEIGHT\)=')"
# The screen, not the window: the window's OpenGL visual does not convert
# to the right colours, the screen's does.
xwd -silent -root | xwdtopnm 2>/dev/null | pamdepth 255 |
    pnmcut -left "$X" -top "$Y" -width "$WIDTH" -height "$HEIGHT" | pnmtopng >"$work/demo.png" 2>/dev/null
kill -TERM "$pid"
wait "$pid" || { echo "the demonstration did not end normally; its log: $work/bin/log.txt" >&2; exit 1; }
mkdir -p "$(dirname "$output")"
mv "$work/demo.png" "$output"
echo "$output: the east room, ${WIDTH} x ${HEIGHT}, from '$caption'"
