#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the fuzzing harness itself on a tiny target with planted faults: each bad input
# (an UndefinedBehaviorSanitizer and an AddressSanitizer report, a leak, a slow input, a
# failed check) must fail the run the way run-fuzzers.sh runs it, with the report in the
# log and, where libFuzzer writes one, the input as an artifact; so must a fault found
# only by fuzzing in the forked mode of `make fuzz-long`, and a report from a target built
# to recover. A clean input must pass.
#   check-harness.sh [--quick] SELFTEST_BIN SELFTEST_RECOVER_BIN WORK_DIR
#     --quick  leaves out the forked runs (the half-minute part; for the unit tests)
set -eu
quick=0
if [ "${1:-}" = --quick ]; then
    quick=1
    shift
fi
bin=$1
recover=$2
work=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/fuzz-common.sh"

rm -rf "$work"
mkdir -p "$work"
failures=0

# expect NAME BIN JOBS SECONDS INPUT pass|fail [LOG_PATTERN [ARTIFACT_KIND]]
expect() {
    _case=$1 _b=$2 _j=$3 _s=$4 _input=$5 _want=$6 _pattern=${7:-} _kind=${8:-}
    _dir="$work/$_case"
    mkdir -p "$_dir/seeds"
    [ -n "$_input" ] && printf '%s\n' "$_input" >"$_dir/seeds/input"
    if fuzz_run "$_case" "$_b" "$_dir/log" "$_dir/artifacts" "$_j" "$_s" "$_dir/corpus" "$_dir/seeds"; then
        _got=pass
    else
        _got=fail
    fi
    _why=
    if [ "$_got" != "$_want" ]; then
        _why="the run should $_want but did $_got"
    elif [ -n "$_pattern" ] && ! grep -qE "$_pattern" "$_dir/log"; then
        _why="the log does not say \"$_pattern\""
    elif [ -n "$_kind" ] && ! ls "$_dir/artifacts/$_case-$_kind-"* >/dev/null 2>&1; then
        _why="no $_kind artifact in $_dir/artifacts"
    fi
    if [ -n "$_why" ]; then
        echo "harness check $_case: FAILED: $_why (log: $_dir/log)"
        failures=$((failures + 1))
    else
        echo "harness check $_case: ok ($_got)"
    fi
}

expect clean "$bin" 0 2 fine pass
expect ubsan "$bin" 0 10 ubsan fail 'runtime error: signed integer overflow' crash
expect asan "$bin" 0 10 asan fail 'AddressSanitizer: heap-buffer-overflow' crash
expect leak "$bin" 0 10 leak fail 'LeakSanitizer: detected memory leaks' leak
expect slow "$bin" 0 10 slow fail 'libFuzzer: timeout' timeout
expect trap "$bin" 0 10 trap fail 'deadly signal' crash
expect ubsan-recover "$recover" 0 10 ubsan fail 'runtime error: signed integer overflow'
# Forked, as `make fuzz-long` runs: a bad seed, and faults that only fuzzing reaches.
if [ "$quick" = 0 ]; then
    expect fork-clean "$bin" 2 3 fine pass
    expect fork-seed "$bin" 2 10 ubsan fail 'runtime error: signed integer overflow' crash
    export ZELMORA_SELFTEST_LATE=ubsan
    expect fork-late-ubsan "$bin" 2 20 fine fail 'runtime error: signed integer overflow' crash
    export ZELMORA_SELFTEST_LATE=slow
    expect fork-late-slow "$bin" 2 20 fine fail 'timeout' timeout
    export ZELMORA_SELFTEST_LATE=leak
    expect fork-late-leak "$bin" 2 20 fine fail 'LeakSanitizer' leak
    unset ZELMORA_SELFTEST_LATE
fi

[ "$failures" -eq 0 ] || { echo "harness check: $failures case(s) failed"; exit 1; }
echo "harness check: every planted fault failed the run"
