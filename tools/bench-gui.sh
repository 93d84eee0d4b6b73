#!/bin/sh
# The whole program measured from outside, on a private Xvfb server with openbox, each
# figure beside a reference measured in the same run:
#   start until both windows are mapped          (a minimal Qt Widgets program)
#   idle CPU and wake-ups with a route set        (none)
#   CPU while a long stop name scrolls            (a naive 1 ms repaint loop)
#   a step (Space, ←) to the first changed pixel  (a digit typed on the console's keypad)
#   longest UI-thread freeze during a route
#   setting and an announcement (送り)             (the program idle)
# The last two need bench/zelmora-xprobe (built where Xlib, MIT-SHM and XTEST are found).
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

# A start is short and this figure varies most from moment to moment: six starts of each
# per run, taken in turns, and the ratio of each pair.
starts=$((runs * 6))
echo "start until both windows are mapped (ms), $starts starts of each, in turns"
: > "$work/start"; : > "$work/startref"
probe=$build/bench/zelmora-xprobe
# The probe looks when a window is mapped; without it, xdotool polls.
until_mapped() {  # start ns, titles (comma-separated)
    if [ -x "$probe" ]; then
        "$probe" wait-mapped "$1" "$2"
    else
        echo "$2" | tr ',' '\n' | while read -r t; do wait_window "$t"; done
        echo $(( ($(date +%s%N) - $1) / 1000000 ))
    fi
}
# Each start waits until the server and the window manager are done with the last one's
# windows.
for i in $(seq "$starts"); do
    t0=$(date +%s%N); start_program "$work"
    until_mapped "$t0" '集中操作盤,Zelmora - 型番' >> "$work/start"
    quit_program
    sleep 0.3
    t0=$(date +%s%N); "$build/bench/zelmora-bench-reference" >/dev/null 2>&1 & ref=$!
    until_mapped "$t0" 'minimal' >> "$work/startref"
    kill $ref; wait $ref 2>/dev/null || true; ref=
    sleep 0.3
done
echo "  program:   $(stats < "$work/start")"
echo "  reference: $(stats < "$work/startref")  (a minimal Qt Widgets window)"
paste "$work/start" "$work/startref" | awk '$2 > 0 { print $1 / $2 }' | sort -n |
    awk '{ v[NR] = $1 } END { if (NR) printf "  program / reference: median %.2f of the pairs (target at most 2)\n", v[int((NR + 1) / 2)] }'

# The console: its window id in w, the top-left corner of its client area in x, y. Its
# controls: 系統 key (71, 130), 区間 key (103, 130), the announcement group's 送り (201, 122).
console_at() {
    w=$(xdotool search --onlyvisible --name '集中操作盤' | head -1)
    eval "$(xwininfo -id "$w" | awk '/Absolute upper-left X/ { print "x=" $4 } /Absolute upper-left Y/ { print "y=" $4 }')"
}

enter_route() {  # keypad 系統 1 2 区間 1, without the Enter that starts the setting
    console_at
    xdotool mousemove $((x + 71)) $((y + 130)) click 1; xdotool type 12
    xdotool mousemove $((x + 103)) $((y + 130)) click 1; xdotool type 1
}

set_route() {  # pid: keypad 系統 1 2 区間 1, Enter
    enter_route; xdotool key Return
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

probe=$build/bench/zelmora-xprobe
if [ ! -x "$probe" ]; then
    echo "key to pixel and UI-thread freezes: skipped, $probe was not built (needs Xlib, MIT-SHM, XTEST)"
    exit 0
fi

# A still route for these figures: two short names, nothing scrolls, so every changed
# pixel answers the key. Its announcements: row 1 steps the fare data, so a working 送り
# shows on the screen.
mkdir "$work/still"
printf 'stop,ticket,1\n青葉台駅前,1,0\n市役所前,2,170\n' > "$work/still/12.csv"
"$build/zelmora-route" build "$work/still/12.csv" -o "$work/still/12.hy3" >/dev/null
printf '毎度ご乗車ありがとうございます。次は、市役所前です。お降りの方は、お知らせください。,1,0\r\n次は、終点です。,0,0\r\n' |
    iconv -f UTF-8 -t CP932 > "$work/still/12tp.csv"

# Milliseconds from sending a key (XTest) to the first changed pixel on the screen.
key_ms() {  # keysym, file to append to
    "$probe" key-to-pixel "$1" >> "$2" || echo "  (no pixel changed after $1)" >&2
}

echo "key to first changed pixel (ms, 6 presses in each of $runs runs); longest UI-thread freeze (ms, ping round trip, $runs runs)"
for f in keypad step back idleping routeping tapeping; do : > "$work/$f"; done
for i in $(seq "$runs"); do
    start_program "$work/still"; wait_window '集中操作盤'; wait_window 'Zelmora - 型番'
    sleep 1
    console_at
    "$probe" ping-max "$w" 2000 >> "$work/idleping"
    # The route setting runs a 3 s lamp test as timed steps: pinged from Enter until after it.
    enter_route
    "$probe" ping-max "$w" 4500 key Return >> "$work/routeping"
    for k in 1 2 3 4 5 6; do
        xdotool mousemove $((x + 71)) $((y + 130)) click 1  # 系統: the route field is empty again
        key_ms "$k" "$work/keypad"
        key_ms space "$work/step"   # stop 1 to 2
        key_ms Left "$work/back"    # and back
    done
    import -window root "$work/before.png"
    "$probe" ping-max "$w" 3000 click $((x + 201)) $((y + 122)) >> "$work/tapeping"
    import -window root "$work/after.png"
    if [ "$(compare -metric AE "$work/before.png" "$work/after.png" null: 2>&1 || true)" = 0 ]; then
        echo "  (送り changed nothing on the screen: is the announcement group enabled?)" >&2
    fi
    quit_program
done
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
echo "  step (Space):        $(stats < "$work/step")"
echo "  step back (←):       $(stats < "$work/back")"
echo "  keypad digit:        $(stats < "$work/keypad")  (reference: the 系統 field shows the digit)"
awk -v s="$(median < "$work/step")" -v k="$(median < "$work/keypad")" \
    'BEGIN { if (k > 0) printf "  step / keypad:       %.2f of the medians (target at most 1.5)\n", s / k }'
echo "  freeze, route:       $(stats < "$work/routeping")  (Enter, then the 3 s lamp test)"
echo "  freeze, 送り:        $(stats < "$work/tapeping")  (an announcement spoken, a step)"
echo "  freeze, idle:        $(stats < "$work/idleping")  (reference: the program idle, 2 s)"
