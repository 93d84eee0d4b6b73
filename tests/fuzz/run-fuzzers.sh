#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs every fuzz target of a fuzzing build for a bounded time each, from the seed corpus
# in tests/fuzz/seeds/<target>/ plus what earlier runs found. Fails on the first crash,
# leak, sanitizer report or input slower than a second.
#   run-fuzzers.sh BUILD_DIR SECONDS
set -eu
build=$1
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
status=0
# The announcement target writes each input to a file: memory-backed files where there are any.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
    export TMPDIR=/dev/shm
fi
for bin in "$build"/fuzz/fuzz_*; do
    [ -x "$bin" ] || continue
    name=$(basename "$bin")
    corpus="$build/fuzz-corpus/$name"
    artifacts="$build/fuzz-artifacts"
    mkdir -p "$corpus" "$artifacts"
    echo "== $name: $seconds s"
    if ! "$bin" -max_total_time="$seconds" -timeout=1 -rss_limit_mb=2048 -print_final_stats=1 \
            -artifact_prefix="$artifacts/$name-" "$corpus" "$here/seeds/$name" 2>"$build/fuzz-$name.log"; then
        tail -n 40 "$build/fuzz-$name.log"
        echo "== $name FAILED; the input is in $artifacts"
        status=1
    else
        grep -E "stat::number_of_executed_units|cov:" "$build/fuzz-$name.log" | tail -n 2
    fi
done
exit $status
