#!/usr/bin/env bash
# The generator's command line: refused arguments, the demonstration data
# and a grid, each written into a directory of its own; two runs write the
# same bytes.
set -u
# shellcheck source=tests/app/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../app/lib.sh"
datagen=$1
make_work

# Refused: status 2, a usage text, nothing written.
while IFS= read -r args; do
    # shellcheck disable=SC2086  # the words of each line are the arguments
    "$datagen" $args >/dev/null 2>"$work/usage.txt"
    status=$?
    [ "$status" -eq 2 ] || fail "'$args': status $status, expected 2"
    grep -q '^usage: vorlane_datagen' "$work/usage.txt" || fail "'$args': no usage text"
done <<LINES

--grid
--grid 0 $work/out
--grid 257 $work/out
--grid 2x $work/out
--grid 2 --density 0 $work/out
--grid 2 --density 101 $work/out
--density 2 $work/out
$work/out $work/other
--demo $work/out
LINES
[ ! -e "$work/out" ] || fail "a refused command wrote $work/out"

for run in one two; do
    "$datagen" "$work/$run" || fail "the demonstration data, run $run: status $?"
done
diff -r "$work/one" "$work/two" >/dev/null || fail "two runs wrote different files"
for file in maps/demo.proc maps/demo.map materials/demo_a.mtr materials/demo_b.mtr \
            textures/flat_local.tga textures/flat_reflection.tga shaders/portal_bump.glsl \
            meshes/room_sphere.txt; do
    [ -s "$work/one/$file" ] || fail "no $file"
done

"$datagen" --grid 3 --density 2 "$work/grid" || fail "the grid: status $?"
[ "$(ls "$work/grid" | tr '\n' ' ')" = "grid.map grid.mtr grid.proc " ] ||
    fail "the grid directory holds: $(ls "$work/grid")"

# A directory that cannot be made: status 1 and a message.
touch "$work/plain_file"
"$datagen" --grid 1 "$work/plain_file/below" 2>"$work/error.txt"
status=$?
[ "$status" -eq 1 ] || fail "an unwritable directory: status $status, expected 1"
grep -q "cannot write" "$work/error.txt" || fail "an unwritable directory: no message"

[ "$failures" -eq 0 ] && echo "all checks passed"
exit $((failures > 0))
