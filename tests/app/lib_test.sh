#!/usr/bin/env bash
# The shared helpers of the program tests where a fault would hide: a run
# that the leak checker itself failed at exit is made once more without
# the leak check, in the environment the program sees, and only the
# second run's checks count; any other run is made once.
set -u
# shellcheck source=tests/app/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
make_work

# fake_run: stands in for one run of the program. The first ASAN_OPTIONS
# it sees in a child process fails the leak checker; each run logs the
# options its child saw, and fails a check unless the leak check is off.
fake_run() {
    local options
    options=$(printenv ASAN_OPTIONS)
    echo "$options" >>"$work/runs"
    if [ "$(wc -l <"$work/runs")" -eq "$fault_runs" ]; then
        printf '==1==LeakSanitizer has encountered a fatal error.\n' >"$work/stderr"
    else
        : >"$work/stderr"
    fi
    [[ "$options" == *detect_leaks=0 ]] || fail "leak check on"
    return 7
}

# run_case NAME FAULT_RUNS OUTPUT RUNS: fake_run under leak_checked, the
# leak checker failing in run FAULT_RUNS (0: never), in a shell of its own
# whose failed checks are those of the runs; OUTPUT is what it prints,
# then its status and failures, RUNS the options each run saw.
run_case() {
    local name=$1 output
    fault_runs=$2
    rm -f "$work/runs"
    output=$(
        failures=0
        leak_checked "$work/stderr" fake_run
        echo "status $? failures $failures"
    )
    [ "$output" = "$3" ] || fail "$name: output '$output', expected '$3'"
    [ "$(cat "$work/runs")" = "$4" ] || fail "$name: the runs saw '$(cat "$work/runs")', expected '$4'"
}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
run_case "the checker fails" 1 "FAIL: leak check on
$leak_check_note
status 7 failures 0" "detect_leaks=1:abort_on_error=1
detect_leaks=1:abort_on_error=1:detect_leaks=0"
run_case "a sound run" 0 "FAIL: leak check on
status 7 failures 1" "detect_leaks=1:abort_on_error=1"
unset ASAN_OPTIONS
run_case "no options set" 1 "FAIL: leak check on
$leak_check_note
status 7 failures 0" "
detect_leaks=0"

end_checks "all helper checks passed"
