#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs every fuzz target of a fuzzing build for a bounded time each, from the seed corpus
# in tests/fuzz/seeds/<target>/ plus what earlier runs found (BUILD_DIR/fuzz-corpus/).
# Every target runs even after one fails; the run fails on any crash, leak, sanitizer
# report, input slower than a second or over 2 GB. One line of figures per target goes to
# BUILD_DIR/fuzz-summary.txt.
#   run-fuzzers.sh [--jobs N] [--total] BUILD_DIR SECONDS
#     --jobs N  fuzz each target with N processes (libFuzzer's -fork); default one
#     --total   SECONDS is the time for all targets together, shared out evenly
set -eu
jobs=0
total=0
while [ $# -gt 2 ]; do
    case $1 in
        --jobs) jobs=$2; shift 2 ;;
        --total) total=1; shift ;;
        *) echo "usage: $0 [--jobs N] [--total] BUILD_DIR SECONDS" >&2; exit 2 ;;
    esac
done
build=$1
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/fuzz-common.sh"

targets=
for bin in "$build"/fuzz/fuzz_*; do
    [ -f "$bin" ] && [ -x "$bin" ] && targets="$targets $bin"
done
[ -n "$targets" ] || { echo "no fuzz targets in $build/fuzz" >&2; exit 2; }
if [ "$total" = 1 ]; then
    seconds=$((seconds / $(echo $targets | wc -w)))
fi

summary="$build/fuzz-summary.txt"
: >"$summary"
status=0
for bin in $targets; do
    name=$(basename "$bin")
    log="$build/fuzz-$name.log"
    echo "== $name: $seconds s, $( [ "$jobs" -gt 0 ] && echo "$jobs processes" || echo "1 process")"
    if fuzz_run "$name" "$bin" "$log" "$build/fuzz-artifacts" "$jobs" "$seconds" \
            "$build/fuzz-corpus/$name" "$here/seeds/$name"; then
        result=ok
    else
        tail -n 40 "$log"
        echo "== $name FAILED; the input is in $build/fuzz-artifacts"
        result=FAILED
        status=1
    fi
    line="$name seconds=$seconds jobs=$jobs $(fuzz_figures "$log" "$seconds" "$jobs") $result"
    echo "$line"
    echo "$line" >>"$summary"
done
exit $status
