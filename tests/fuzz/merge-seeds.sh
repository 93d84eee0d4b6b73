#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Adds to tests/fuzz/seeds/<target>/ the inputs of other corpora (a long run's
# BUILD_DIR/fuzz-corpus/<target>/, a campaign's minimised corpus) that reach code the seeds
# do not: libFuzzer's -merge=1 on edge coverage alone (-use_counters=0), so an input that
# only runs a known loop more often stays out and the folder stays small.
#   merge-seeds.sh BUILD_DIR TARGET CORPUS_DIR...
set -eu
build=$1
target=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/fuzz-common.sh"
seeds="$here/seeds/$target"
mkdir -p "$seeds"
before=$(find "$seeds" -type f | wc -l)
"$build/fuzz/$target" -merge=1 -use_counters=0 -timeout=5 -rss_limit_mb=2048 "$seeds" "$@" \
    >"$build/fuzz-merge-$target.log" 2>&1 || { tail -n 20 "$build/fuzz-merge-$target.log"; exit 1; }
echo "$target: $before seeds, now $(find "$seeds" -type f | wc -l); $(grep -o '[0-9]* new coverage edges' "$build/fuzz-merge-$target.log" | tail -n 1)"
