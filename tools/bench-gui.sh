#!/bin/sh
# The whole program measured from outside, on a private Xvfb server with openbox, each
# figure beside a reference measured in the same run:
#   start until both windows are mapped          (a minimal Qt Widgets program)
#   idle CPU and wake-ups with a route set        (none)
#   CPU while a long stop name scrolls            (a naive 1 ms repaint loop)
# Usage: tools/bench-gui.sh BUILD_DIR [RUNS]
set -eu
build=$(cd "$1" && pwd)
runs=${2:-5}
seconds=${BENCH_SECONDS:-10}
work=$(mktemp -d)
# Everything this script starts is stopped by its pid on the way out (`jobs -p` inside
# $(...) runs in a subshell that has no jobs, and `kill` without a pid fails the script).
xvfb= wm= pid= ref=
cleanup() {
    for p in $pid $ref $wm $xvfb; do kill "$p" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

display=:$(( 200 + $$ % 500 ))
Xvfb "$display" -screen 0 1280x1024x24 >/dev/null 2>&1 & xvfb=$!
sleep 1
export DISPLAY=$display QT_QPA_PLATFORM=xcb
openbox >/dev/null 2>&1 & wm=$!
sleep 1


now_ms() { date +%s%N | cut -b1-13; }
# min / median / max of the numbers on standard input
stats() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) { print "-"; exit } printf "min %s  median %s  max %s", v[1], v[int((NR + 1) / 2)], v[NR] }'; }
# CPU time (utime + stime, clock ticks) of a process and all its threads
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# context switches of every thread of a process
switches() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/ctxt_switches/ { s += $2 } END { print s + 0 }'; }
hz=$(getconf CLK_TCK)

wait_window() {  # name, timeout ms
    until xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; do sleep 0.005; done
}

# A route of our own with a long name at stop 1, in a folder the program starts in.
printf 'stop,ticket,1\n青葉台駅前バスターミナル南口のりば経由市立総合病院行き,1,0\n市役所前,2,170\n' > "$work/12.csv"
"$build/zelmora-route" build "$work/12.csv" -o "$work/12.hy3" >/dev/null
cp "$build/data/12tp.csv" "$work/" 2>/dev/null || true

# The program runs as a child of this shell, so that quitting can wait until it has gone
# and the next start never finds the last run's windows.
start_program() {  # cwd; sets pid
    (cd "$1" && exec "$build/zelmora" >/dev/null 2>&1) &
    pid=$!
}
quit_program() { kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true; pid=; }

echo "start until both windows are mapped (ms), $runs runs"
: > "$work/start"; : > "$work/startref"
for i in $(seq "$runs"); do
    t0=$(now_ms); start_program "$work"
    wait_window '集中操作盤'; wait_window 'Zelmora - 型番'
    echo $(( $(now_ms) - t0 )) >> "$work/start"
    quit_program
    t0=$(now_ms); "$build/bench/zelmora-bench-reference" >/dev/null 2>&1 & ref=$!
    wait_window 'minimal'
    echo $(( $(now_ms) - t0 )) >> "$work/startref"
    kill $ref; wait $ref 2>/dev/null || true; ref=
done
echo "  program:   $(stats < "$work/start")"
echo "  reference: $(stats < "$work/startref")  (a minimal Qt Widgets window)"

set_route() {  # pid: keypad 系統 1 2 区間 1, Enter
    w=$(xdotool search --onlyvisible --name '集中操作盤' | head -1)
    eval "$(xwininfo -id "$w" | awk '/Absolute upper-left X/ { print "x=" $4 } /Absolute upper-left Y/ { print "y=" $4 }')"
    xdotool mousemove $((x + 71)) $((y + 130)) click 1; xdotool type 12
    xdotool mousemove $((x + 103)) $((y + 130)) click 1; xdotool type 1; xdotool key Return
    sleep 4
}

measure() {  # pid, seconds: CPU % of a core and wake-ups a second
    c0=$(cpu_ticks "$1"); s0=$(switches "$1")
    sleep "$2"
    c1=$(cpu_ticks "$1"); s1=$(switches "$1")
    awk -v c=$((c1 - c0)) -v s=$((s1 - s0)) -v hz="$hz" -v t="$2" 'BEGIN { printf "%.2f %.1f\n", 100 * c / hz / t, s / t }'
}

echo "route set, still stop name, then the long name scrolling: CPU % of a core, wake-ups/s, $runs runs of ${seconds} s"
: > "$work/idle"; : > "$work/scroll"; : > "$work/naive"
for i in $(seq "$runs"); do
    start_program "$work"; wait_window '集中操作盤'; wait_window 'Zelmora - 型番'
    set_route "$pid"
    # Stop 1 carries the long name: it scrolls now. Step to stop 2 for the still name.
    measure "$pid" "$seconds" >> "$work/scroll"
    xdotool key space; sleep 1
    measure "$pid" "$seconds" >> "$work/idle"
    quit_program
    "$build/bench/zelmora-bench-reference" --naive-scroll >/dev/null 2>&1 & ref=$!
    wait_window 'naive'
    measure "$ref" "$seconds" >> "$work/naive"
    kill $ref; wait $ref 2>/dev/null || true; ref=
done
echo "  idle CPU %:          $(cut -d' ' -f1 "$work/idle" | stats)"
echo "  idle wake-ups/s:     $(cut -d' ' -f2 "$work/idle" | stats)"
echo "  scrolling CPU %:     $(cut -d' ' -f1 "$work/scroll" | stats)"
echo "  naive scroll CPU %:  $(cut -d' ' -f1 "$work/naive" | stats)  (repaint on a 1 ms timer)"
