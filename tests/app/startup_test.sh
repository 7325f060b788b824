#!/usr/bin/env bash
# Starts the program the way users do and checks where its log goes and what
# the log says: the program moves to its own directory, keeps one log per
# run there, and leaves the directory it was started from untouched.
set -u
# shellcheck source=tests/app/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
program=$1
make_work

# expect_log FILE TEXT: the file holds exactly TEXT and a final line end,
# byte for byte.
expect_log() {
    if ! cmp -s <(printf '%s\n' "$2") "$1"; then
        fail "$1 differs"
        diff <(printf '%s\n' "$2") "$1"
    fi
}

opening='(+) Logger initialization
( ) vorlane log
( ) '

mkdir -p "$work/app/bin" "$work/start"
cp "$program" "$work/app/bin/vorlane"
app="$work/app/bin"

# A configuration that does not exist, started from another directory; the
# previous run's log and a user's log.txt in the start directory are both
# there before.
echo "earlier run" >"$app/log.txt"
echo "a user's file" >"$work/start/log.txt"
(cd "$work/start" && timeout -s KILL 30 "$app/vorlane" missing.txt extra words)
status=$?
[ "$status" -eq 255 ] || fail "missing configuration: status $status, expected 255"
[ "$(cat "$work/start/log.txt")" = "a user's file" ] || fail "the start directory's log.txt was touched"
[ "$(ls -A "$work/start")" = "log.txt" ] || fail "the start directory gained files: $(ls -A "$work/start")"
expect_log "$app/log.txt" "$opening
(+) Initializate kernel from missing.txt
<!>   Unable to open missing.txt in File_input_text::open_file() "

# No argument: scene.txt beside the program, here one without "base".
printf 'renderer create opengl\nscene create scene\n' >"$app/scene.txt"
(cd "$work/start" && timeout -s KILL 30 "$app/vorlane")
status=$?
[ "$status" -eq 255 ] || fail "configuration without base: status $status, expected 255"
expect_log "$app/log.txt" "$opening
(+) Initializate kernel from scene.txt
<!>   Base is not defined!"

# The window layer exists, the renderer section is missing: the dummy video
# driver lets the window layer start without a display.
printf 'base create sdl\nscene create scene\n' >"$app/norenderer.txt"
(cd "$work/start" && SDL_VIDEODRIVER=dummy timeout -s KILL 30 "$app/vorlane" norenderer.txt)
status=$?
[ "$status" -eq 255 ] || fail "configuration without renderer: status $status, expected 255"
expect_log "$app/log.txt" "$opening
(+) Initializate kernel from norenderer.txt
(+)   Create sdl
( )     name of sdl: sdl_0
(-)     
<!>   Renderer is not defined!"

# A directory in place of the configuration is reported like a missing file.
mkdir -p "$app/folder.txt"
(cd "$work/start" && timeout -s KILL 30 "$app/vorlane" folder.txt)
status=$?
[ "$status" -eq 255 ] || fail "directory as configuration: status $status, expected 255"
expect_log "$app/log.txt" "$opening
(+) Initializate kernel from folder.txt
<!>   Unable to open folder.txt in File_input_text::open_file() "

# A log.txt beside the program that is no regular file: the run goes on
# without a log, to the end the configuration gives it. A FIFO without a
# reader must not hold the program up at its first line.
for kind in fifo directory; do
    rm -rf "$app/log.txt"
    case "$kind" in
    fifo) mkfifo "$app/log.txt" ;;
    directory) mkdir "$app/log.txt" ;;
    esac
    (cd "$work/start" && timeout -s KILL 10 "$app/vorlane" missing.txt)
    status=$?
    [ "$status" -eq 255 ] || fail "log.txt a $kind: status $status, expected 255"
    case "$kind" in
    fifo) [ -p "$app/log.txt" ] || fail "log.txt a fifo: it is no FIFO any more" ;;
    directory) [ -d "$app/log.txt" ] && [ -z "$(ls -A "$app/log.txt")" ] ||
        fail "log.txt a directory: it changed" ;;
    esac
done
rm -rf "$app/log.txt"

# Found through PATH, the program path has no directory part: the program
# stays in the start directory and logs there.
rm -f "$work/start/log.txt"
printf 'scene create scene\n' >"$work/start/here.txt"
(cd "$work/start" && PATH="$app:$PATH" timeout -s KILL 30 vorlane here.txt)
status=$?
[ "$status" -eq 255 ] || fail "started through PATH: status $status, expected 255"
expect_log "$work/start/log.txt" "$opening
(+) Initializate kernel from here.txt
<!>   Base is not defined!"

end_checks "all start-up checks passed"
