# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced (with $here set to this folder) by run-fuzzers.sh, check-harness.sh and
# merge-seeds.sh: how one fuzz target is run and judged, so that the harness check
# exercises exactly what `make fuzz` and `make fuzz-long` run.

# Sanitizer settings for fuzzing. A short allocation stack (malloc_context_size=2, not the
# 30 frames of the default) spares AddressSanitizer most of the time it spends recording a
# stack for every allocation of the allocation-heavy readers; a report then shows two
# frames of where the block was allocated, and a rerun of the artifact outside the harness
# shows all. Fewer than two frames silence LeakSanitizer altogether (the harness check
# finds that). halt_on_error makes even a check compiled to recover stop the run.
# FUZZ_ASAN_OPTIONS / FUZZ_UBSAN_OPTIONS replace these.
export ASAN_OPTIONS="${FUZZ_ASAN_OPTIONS:-malloc_context_size=2:detect_leaks=1}"
export UBSAN_OPTIONS="${FUZZ_UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
export LSAN_OPTIONS="suppressions=${here:?}/lsan.supp"

# What a sanitizer or libFuzzer prints for a fault. A run whose log holds one of these
# fails even when the process ended well (a report from code built to recover).
FUZZ_REPORT='runtime error:|==[0-9]+==ERROR:|SUMMARY: [A-Za-z]*Sanitizer|ERROR: libFuzzer|ALARM: working on the last Unit|deadly signal'

# fuzz_run NAME BIN LOG ARTIFACTS JOBS SECONDS CORPUS...
# Runs one target for SECONDS, in one process (JOBS 0) or as JOBS forked processes that
# each fuzz for a while and hand their finds back. New inputs go to the first CORPUS
# folder. The target's own flags (a dictionary, say) come from BIN.options, one a line.
# Returns non-zero on any crash, leak, timeout, out-of-memory or sanitizer report; the
# input is then in ARTIFACTS.
fuzz_run() {
    _name=$1 _bin=$2 _log=$3 _artifacts=$4 _jobs=$5 _seconds=$6
    shift 6
    mkdir -p "$_artifacts" "$1"
    _corpus=$*
    set -- -timeout=1 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$_artifacts/$_name-" "$@"
    if [ -f "$_bin.options" ]; then
        while IFS= read -r _opt; do
            [ -n "$_opt" ] && set -- "$_opt" "$@"
        done <"$_bin.options"
    fi
    : >"$_log"
    if [ "$_jobs" -gt 0 ]; then
        # Fork mode drops a seed that crashes while it sorts the corpus, and by default
        # ignores timeouts and running out of memory: replay every input once in this
        # process first, then fail on every kind of fault.
        "$_bin" -runs=0 "$@" >>"$_log" 2>&1 || return 1
        set -- -fork="$_jobs" -ignore_crashes=0 -ignore_timeouts=0 -ignore_ooms=0 "$@"
    fi
    "$_bin" -max_total_time="$_seconds" "$@" >>"$_log" 2>&1 || return 1
    if grep -qE "$FUZZ_REPORT" "$_log"; then
        echo "a fault was reported although the run ended well:" >>"$_log"
        return 1
    fi
    return 0
}

# fuzz_figures LOG SECONDS JOBS: executions, coverage, corpus size and executions per
# second and process (over the whole run) of a finished run, on one line.
fuzz_figures() {
    if grep -q '^#[0-9]*: cov:' "$1"; then
        # fork mode: "#RUNS: cov: C ft: F corp: N exec/s E ...", E of the last job only
        grep '^#[0-9]*: cov:' "$1" | tail -n 1 |
            sed -E 's/^#([0-9]+): cov: ([0-9]+) ft: ([0-9]+) corp: ([0-9]+).*/\1 \2 \3 \4/'
    else
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$1" | tail -n 1)
        grep -E '^#[0-9]+.*cov: ' "$1" | tail -n 1 |
            sed -E "s/.*cov: ([0-9]+) ft: ([0-9]+) corp: ([0-9]+).*/${runs:-0} \1 \2 \3/"
    fi | {
        read -r runs cov ft corpus || { echo "runs=? (no figures in $1)"; return; }
        processes=$3
        [ "$processes" -gt 0 ] || processes=1
        echo "runs=$runs cov=$cov ft=$ft corpus=$corpus exec/s/process=$((runs / ($2 * processes)))"
    }
}
