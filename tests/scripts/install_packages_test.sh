#!/usr/bin/env bash
# The package installer against stand-ins for dpkg-query, apt-get, sudo and
# id: with every package installed it runs nothing and says nothing (a
# rerun needs neither root nor the network); otherwise it updates and
# installs exactly the missing packages, through sudo when not root, and
# without root or sudo it says why and fails.
#
# Usage: install_packages_test.sh INSTALL_PACKAGES_SCRIPT
set -u
# shellcheck source=tests/app/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../app/lib.sh"
script=$1
make_work

# stub FILE: the script on standard input as the command FILE, run by this
# bash (the commands run with only the stand-ins on PATH).
stub() {
    { echo "#!$BASH" && cat; } >"$1"
    chmod +x "$1"
}

# lines TEXT: the parts of TEXT between ";" as lines; nothing for "".
lines() {
    [ -z "$1" ] || printf '%s\n' "$1" | tr ';' '\n'
}

# The stand-ins read their answers from the environment and note every call
# in calls.txt; apt-get install ends with STUB_APT_STATUS. dpkg-query: the
# packages in STUB_UNKNOWN are unknown to it, those in STUB_REMOVED known
# but not installed, those in STUB_TWO_ARCH installed for one architecture
# of two, the rest installed.
mkdir -p "$work/stubs" "$work/sudo"
stub "$work/stubs/dpkg-query" <<'STUB'
package=${*: -1}
case " $STUB_UNKNOWN " in *" $package "*) echo "dpkg-query: no packages found matching $package" >&2; exit 1 ;; esac
case " $STUB_REMOVED " in *" $package "*) echo config-files; exit 0 ;; esac
case " $STUB_TWO_ARCH " in *" $package "*) printf 'not-installed\ninstalled\n'; exit 0 ;; esac
echo installed
STUB
stub "$work/stubs/apt-get" <<'STUB'
echo "apt-get $* (DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-})" >>"$STUB_CALLS"
[ "$1" = install ] && exit "$STUB_APT_STATUS"
exit 0
STUB
stub "$work/stubs/id" <<'STUB'
echo "$STUB_UID"
STUB
stub "$work/sudo/sudo" <<'STUB'
echo "sudo $*" >>"$STUB_CALLS"
exec "$@"
STUB
ln -s "$(command -v env)" "$work/stubs/env"

install="apt-get install -y --no-install-recommends cmake xvfb (DEBIAN_FRONTEND=noninteractive)"
# name | uid | sudo on PATH | unknown | removed | two architectures | apt-get status |
# expected status | expected calls, ";" between lines | expected output
cases="all installed|1000|no||||0|0||
one architecture installed|1000|no|||xdotool|0|0||
missing, as root|0|no|cmake|xvfb||0|0|apt-get update (DEBIAN_FRONTEND=);$install|installing the missing packages: cmake xvfb
missing, with sudo|1000|yes|cmake|xvfb||0|0|sudo apt-get update;apt-get update (DEBIAN_FRONTEND=);sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends cmake xvfb;$install|installing the missing packages: cmake xvfb
missing, no root and no sudo|1000|no|cmake|xvfb||0|1||installing the missing packages: cmake xvfb;installing them needs root: run this as root or with sudo installed
the install fails|0|no|cmake|xvfb||100|100|apt-get update (DEBIAN_FRONTEND=);$install|installing the missing packages: cmake xvfb"

while IFS='|' read -r name uid sudo unknown removed two_arch apt_status expected_status calls output; do
    path=$work/stubs
    [ "$sudo" = yes ] && path=$path:$work/sudo
    rm -f "$work/calls.txt"
    touch "$work/calls.txt"
    env -i PATH="$path" STUB_CALLS="$work/calls.txt" STUB_UID="$uid" STUB_UNKNOWN="$unknown" \
        STUB_REMOVED="$removed" STUB_TWO_ARCH="$two_arch" STUB_APT_STATUS="$apt_status" \
        "$BASH" "$script" >"$work/output.txt" 2>&1
    status=$?
    [ "$status" -eq "$expected_status" ] || fail "$name: status $status, expected $expected_status"
    if ! diff <(lines "$calls") "$work/calls.txt" >/dev/null; then
        fail "$name: the calls differ"
        diff <(lines "$calls") "$work/calls.txt"
    fi
    if ! diff <(lines "$output") "$work/output.txt" >/dev/null; then
        fail "$name: the output differs"
        diff <(lines "$output") "$work/output.txt"
    fi
done <<<"$cases"

end_checks "all package installer checks passed"
