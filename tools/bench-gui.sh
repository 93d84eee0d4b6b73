#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The whole program measured from outside, on a private Xvfb server with openbox, each
# figure beside a reference measured in the same run:
#   start until both windows are mapped          (a minimal Qt Widgets program)
#   idle CPU and wake-ups with a route set        (none)
#   CPU while a long stop name scrolls            (a naive 1 ms repaint loop)
#   a step (Space, ←) to the first changed pixel  (a digit typed on the console's keypad)
#   longest UI-thread freeze during a route
#   setting and an announcement (送り)             (the program idle)
# and the program's speed mechanisms, each on (the default) and turned off by its switch
# (app/speedswitches.h, controls/stopname/linepresenter.h), in turns in the same run:
#   the warm-up threads, the session-bus workaround, the sound module's loading thread:
#     the start until both windows are mapped
#   the line presenter thread, window pixels on the socket: CPU and wake-ups while the
#     long name scrolls
# and the start with the 48-cell ticket layout beside the standard one (target: at most
# 1.1 times).
# The last two figures need bench/zelmora-xprobe (built where Xlib, MIT-SHM and XTEST are
# found), which the start also uses.
# Usage: tools/bench-gui.sh BUILD_DIR [RUNS]
#   BENCH_SECONDS  seconds of each CPU measurement (10)
#   BENCH_SECTIONS the sections to run, of "start layouts scroll keys" (all)
set -eu
build=$(cd "$1" && pwd)
runs=${2:-5}
seconds=${BENCH_SECONDS:-10}
sections=" ${BENCH_SECTIONS:-start layouts scroll keys} "
section() { case "$sections" in *" $1 "*) return 0 ;; *) return 1 ;; esac; }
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
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# A mechanism's figures with it on and off, taken in pairs: min / median / max of each,
# and off / on as the median of the pairs' ratios and as the ratio of the medians (above
# 1: the mechanism saves that much).
on_off() {  # label, file with it on, file with it off, column (1)
    cut -d' ' -f"${4:-1}" "$2" > "$work/on"; cut -d' ' -f"${4:-1}" "$3" > "$work/off"
    echo "  $1"
    echo "    on:  $(stats < "$work/on")"
    echo "    off: $(stats < "$work/off")"
    paste -d' ' "$work/on" "$work/off" | awk 'NF == 2 && $1 > 0 { print $2 / $1 }' | sort -n |
        awk -v on="$(median < "$work/on")" -v off="$(median < "$work/off")" '{ v[NR] = $1 } END {
            printf "    off / on: "
            if (NR) printf "median %.2f of %d pairs", v[int((NR + 1) / 2)], NR; else printf "- (no pair)"
            if (on > 0) printf ", %.2f of the medians", off / on
            print "" }'
}
# CPU time (utime + stime, clock ticks) of a process and all its threads
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# context switches of each thread of a process, a line "tid count" each
thread_switches() {
    for t in /proc/"$1"/task/*; do
        awk -v t="${t##*/}" '/ctxt_switches/ { s += $2 } END { if (s) print t, s }' "$t/status" 2>/dev/null || true
    done
}
hz=$(getconf CLK_TCK)

wait_window() {  # name, timeout ms
    until xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; do sleep 0.005; done
}

# A route of our own with a long name at stop 1, in a folder the program starts in.
printf 'stop,ticket,1\n青葉台駅前バスターミナル南口のりば経由市立総合病院行き,1,0\n市役所前,2,170\n' > "$work/12.csv"
"$build/zelmora-route" build "$work/12.csv" -o "$work/12.hy3" >/dev/null
cp "$build/data/12tp.csv" "$work/" 2>/dev/null || true

# The program runs as a child of this shell, so that quitting can wait until it has gone
# and the next start never finds the last run's windows. The variables given (a switch
# that turns a speed mechanism off) are set for it alone.
start_program() {  # cwd, VARIABLE=VALUE...; sets pid
    (cd "$1" && shift && exec env "$@" "$build/zelmora" >/dev/null 2>&1) &
    pid=$!
}
quit_program() { kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true; pid=; }

# A start is short and this figure varies most from moment to moment: six starts of each
# per run, taken in turns, and the ratio of each pair. Each turn also starts the program
# with each of the speed mechanisms that work at the start turned off.
start_offs='ZELMORA_NO_WARMUP=1 ZELMORA_NO_BUS_WORKAROUND=1 ZELMORA_NO_SOUND_THREAD=1'
starts=$((runs * 6))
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
start_once() {  # file to append to, VARIABLE=VALUE...
    f=$1; shift
    t0=$(date +%s%N); start_program "$work" "$@"
    until_mapped "$t0" '集中操作盤,Zelmora - 型番' >> "$f"
    quit_program
    sleep 0.3
}
if section start; then
    echo "start until both windows are mapped (ms), $starts starts of each, in turns"
    : > "$work/start"; : > "$work/startref"
    for v in $start_offs; do : > "$work/start-$v"; done
    for i in $(seq "$starts"); do
        start_once "$work/start"
        t0=$(date +%s%N); "$build/bench/zelmora-bench-reference" >/dev/null 2>&1 & ref=$!
        until_mapped "$t0" 'minimal' >> "$work/startref"
        kill $ref; wait $ref 2>/dev/null || true; ref=
        sleep 0.3
        for v in $start_offs; do start_once "$work/start-$v" "$v"; done
    done
    echo "  program:   $(stats < "$work/start")"
    echo "  reference: $(stats < "$work/startref")  (a minimal Qt Widgets window)"
    paste "$work/start" "$work/startref" | awk '$2 > 0 { print $1 / $2 }' | sort -n |
        awk '{ v[NR] = $1 } END { if (NR) printf "  program / reference: median %.2f of the pairs (target at most 2)\n", v[int((NR + 1) / 2)] }'
    if [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then bus="a session bus address is set"; else bus="no session bus address"; fi
    if command -v dbus-launch >/dev/null 2>&1; then bus="$bus, dbus-launch found"; else bus="$bus, no dbus-launch"; fi
    echo "speed mechanisms at the start: start until both windows are mapped (ms), on and off in the same turns"
    on_off "warm-up threads (off: ZELMORA_NO_WARMUP=1)" "$work/start" "$work/start-ZELMORA_NO_WARMUP=1"
    on_off "session-bus workaround (off: ZELMORA_NO_BUS_WORKAROUND=1; here $bus)" "$work/start" "$work/start-ZELMORA_NO_BUS_WORKAROUND=1"
    on_off "sound module's loading thread (off: ZELMORA_NO_SOUND_THREAD=1)" "$work/start" "$work/start-ZELMORA_NO_SOUND_THREAD=1"
fi

# The start with the 48-cell layout beside the standard one: two copies of the program,
# each with a settings file of its own beside it (a program keeps its settings in its
# folder when it may write there), started in turns.
if section layouts; then
    for l in standard cells48; do
        mkdir -p "$work/$l"
        cp "$build/zelmora" "$work/$l/"
        "$build/zelmora-settings" defaults "$work/$l/zelmora.in4"
        "$build/zelmora-settings" set "$work/$l/zelmora.in4" tickets.layout=$l >/dev/null
        : > "$work/start-$l"
    done
    echo "start with a ticket layout until both windows are mapped (ms), $starts starts of each, in turns"
    for i in $(seq "$starts"); do
        for l in standard cells48; do
            t0=$(date +%s%N)
            (cd "$work" && exec "$work/$l/zelmora" >/dev/null 2>&1) & pid=$!
            until_mapped "$t0" '集中操作盤,Zelmora - 型番' >> "$work/start-$l"
            quit_program
            sleep 0.3
        done
    done
    echo "  standard (24 cells): $(stats < "$work/start-standard")"
    echo "  48 cells:            $(stats < "$work/start-cells48")"
    paste "$work/start-cells48" "$work/start-standard" | awk '$2 > 0 { print $1 / $2 }' | sort -n |
        awk '{ v[NR] = $1 } END { if (NR) printf "  48 cells / standard: median %.2f of the pairs (target at most 1.1)\n", v[int((NR + 1) / 2)] }'
fi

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

# Wake-ups are the context switches over the span, summed thread by thread: threads come
# and go meanwhile (the audio output's closes after a quiet spell); one born meanwhile
# counts whole, one gone meanwhile takes its count with it.
measure() {  # pid, seconds: CPU % of a core and wake-ups a second
    c0=$(cpu_ticks "$1"); thread_switches "$1" > "$work/switches0"
    sleep "$2"
    c1=$(cpu_ticks "$1"); thread_switches "$1" > "$work/switches1"
    s=$(awk 'NR == FNR { a[$1] = $2; next } { d = $2 - a[$1]; if (d > 0) s += d } END { print s + 0 }' \
        "$work/switches0" "$work/switches1")
    awk -v c=$((c1 - c0)) -v s="$s" -v hz="$hz" -v t="$2" 'BEGIN { printf "%.2f %.1f\n", 100 * c / hz / t, s / t }'
}

# The program started with the variables given, its route set: the long name of stop 1
# scrolls while it is measured. The program keeps running.
scroll_run() {  # file to append to, VARIABLE=VALUE...
    f=$1; shift
    start_program "$work" "$@"; wait_window '集中操作盤'; wait_window 'Zelmora - 型番'
    set_route "$pid"
    measure "$pid" "$seconds" >> "$f"
}
# The scroll with each speed mechanism that works on it turned off, and with both: window
# pixels on the socket matter where the event loop draws the frames.
scroll_offs='ZELMORA_LINE_IN_EVENT_LOOP=1 ZELMORA_KEEP_MITSHM=1'
if section scroll; then
    echo "route set, still stop name, then the long name scrolling: CPU % of a core, wake-ups/s, $runs runs of ${seconds} s"
    : > "$work/idle"; : > "$work/scroll"; : > "$work/naive"; : > "$work/scroll-both"
    for v in $scroll_offs; do : > "$work/scroll-$v"; done
    for i in $(seq "$runs"); do
        # Stop 1 carries the long name: it scrolls now. Step to stop 2 for the still name.
        scroll_run "$work/scroll"
        xdotool key space; sleep 1
        measure "$pid" "$seconds" >> "$work/idle"
        quit_program
        for v in $scroll_offs; do scroll_run "$work/scroll-$v" "$v"; quit_program; done
        scroll_run "$work/scroll-both" $scroll_offs; quit_program
        "$build/bench/zelmora-bench-reference" --naive-scroll >/dev/null 2>&1 & ref=$!
        wait_window 'naive'
        measure "$ref" "$seconds" >> "$work/naive"
        kill $ref; wait $ref 2>/dev/null || true; ref=
    done
    echo "  idle CPU %:          $(cut -d' ' -f1 "$work/idle" | stats)"
    echo "  idle wake-ups/s:     $(cut -d' ' -f2 "$work/idle" | stats)"
    echo "  scrolling CPU %:     $(cut -d' ' -f1 "$work/scroll" | stats)"
    echo "  naive scroll CPU %:  $(cut -d' ' -f1 "$work/naive" | stats)  (repaint on a 1 ms timer)"
    echo "speed mechanisms while the long name scrolls: CPU % of a core and wake-ups/s, on and off in the same runs"
    line=ZELMORA_LINE_IN_EVENT_LOOP=1 shm=ZELMORA_KEEP_MITSHM=1
    on_off "line presenter thread, CPU % (off: $line)" "$work/scroll" "$work/scroll-$line" 1
    on_off "line presenter thread, wake-ups/s" "$work/scroll" "$work/scroll-$line" 2
    on_off "pixels on the socket, frames in the event loop, CPU % (on: $line; off: also $shm)" "$work/scroll-$line" "$work/scroll-both" 1
    on_off "pixels on the socket, frames in the event loop, wake-ups/s" "$work/scroll-$line" "$work/scroll-both" 2
    on_off "pixels on the socket, frames from the presenter, CPU % (off: $shm)" "$work/scroll" "$work/scroll-$shm" 1
fi

probe=$build/bench/zelmora-xprobe
section keys || exit 0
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
echo "  step (Space):        $(stats < "$work/step")"
echo "  step back (←):       $(stats < "$work/back")"
echo "  keypad digit:        $(stats < "$work/keypad")  (reference: the 系統 field shows the digit)"
awk -v s="$(median < "$work/step")" -v k="$(median < "$work/keypad")" \
    'BEGIN { if (k > 0) printf "  step / keypad:       %.2f of the medians (target at most 1.5)\n", s / k }'
echo "  freeze, route:       $(stats < "$work/routeping")  (Enter, then the 3 s lamp test)"
echo "  freeze, 送り:        $(stats < "$work/tapeping")  (an announcement spoken, a step)"
echo "  freeze, idle:        $(stats < "$work/idleping")  (reference: the program idle, 2 s)"
