#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The whole program measured from outside, on a private Xvfb server with openbox, each
# figure beside a reference measured in the same run:
#   start until both windows are mapped          (a minimal Qt Widgets program)
#   idle CPU and wake-ups with a route set        (none)
#   CPU while a long stop name scrolls            (a naive 1 ms repaint loop)
#   resident memory after the start, the route setting and all announcements, with the
#     largest mappings
#   a step (Space, ←) to the first changed pixel  (a digit typed on the console's keypad),
#     each key polled over an area of one size, with the time between two grabs
#   longest UI-thread freeze during a route
#   setting and an announcement (送り): a ping     (the program idle, with its spread)
#     round trip, and the longest piece the program
#     timed itself (ZELMORA_BUSY_LOG)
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
#   BENCH_SECTIONS the sections to run, of "start layouts scroll memory keys" (all)
#   BENCH_DISPLAY  the X display to start Xvfb on (default: one chosen by the process id)
set -eu
build=$(cd "$1" && pwd)
runs=${2:-5}
seconds=${BENCH_SECONDS:-10}
sections=" ${BENCH_SECTIONS:-start layouts scroll memory keys} "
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

display=${BENCH_DISPLAY:-:$(( 200 + $$ % 500 ))}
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

# Resident memory of the program on the sample route (its 33 announcements): after the
# start, after the route setting and after every announcement has been spoken once, with
# the mappings that hold most of it at the end (from /proc/PID/smaps, Linux only), each
# beside what it held after the start.
rss_mb() { awk '/^VmRSS:/ { printf "%.1f\n", $2 / 1024 }' "/proc/$1/status"; }
# Resident kB by mapping, a line "kB name" each: anonymous mappings count as one, the
# heap and the stacks by their own names.
smaps_by_mapping() {
    awk '/^[0-9a-f]+-[0-9a-f]+ / { name = NF >= 6 ? $6 : "[anonymous]"; next }
         /^Rss:/ { kb[name] += $2 }
         END { for (n in kb) print kb[n], n }' "/proc/$1/smaps"
}
if section memory; then
    mkdir -p "$work/sample"
    cp "$build/data/12.hy3" "$build/data/12tp.csv" "$work/sample/"
    rows=$(grep -c . "$work/sample/12tp.csv")
    echo "resident memory (MB, $runs runs): the sample route 12 and its $rows announcements"
    : > "$work/mem-start"; : > "$work/mem-route"; : > "$work/mem-tape"
    for i in $(seq "$runs"); do
        start_program "$work/sample"; wait_window '集中操作盤'; wait_window 'Zelmora - 型番'
        sleep 2
        rss_mb "$pid" >> "$work/mem-start"; smaps_by_mapping "$pid" > "$work/smaps-start"
        set_route "$pid"
        rss_mb "$pid" >> "$work/mem-route"
        # Each press of 送り speaks the next announcement (stopping the one before).
        for k in $(seq "$rows"); do xdotool mousemove $((x + 201)) $((y + 122)) click 1; sleep 0.4; done
        sleep 2
        rss_mb "$pid" >> "$work/mem-tape"; smaps_by_mapping "$pid" > "$work/smaps-tape"
        quit_program
    done
    echo "  after the start:           $(stats < "$work/mem-start")"
    echo "  after the route setting:   $(stats < "$work/mem-route")"
    echo "  after all announcements:   $(stats < "$work/mem-tape")  (target at most 80)"
    echo "  largest mappings after all announcements (the last run; MB resident, after the start in brackets):"
    sort -rn "$work/smaps-tape" | head -10 | while read -r kb name; do
        before=$(awk -v n="$name" '$2 == n { print $1 }' "$work/smaps-start")
        awk -v a="$kb" -v b="${before:-0}" -v n="$name" 'BEGIN { printf "    %6.1f  (%5.1f)  %s\n", a / 1024, b / 1024, n }'
    done
fi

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

# Both keys are polled over areas of one size, so that a grab takes as long for each:
# the route display above the keypad (client 17, 8 on the console), where the digit
# appears, and as much of fare cell 1 (at 50, 124 on the panel, 88 × 34), whose three
# right digits change from 0 to 170 on the step.
area_w=58 area_h=22
panel_at() {
    pw=$(xdotool search --onlyvisible --name 'Zelmora - 型番' | head -1)
    eval "$(xwininfo -id "$pw" | awk '/Absolute upper-left X/ { print "px=" $4 } /Absolute upper-left Y/ { print "py=" $4 }')"
}
# Milliseconds from sending a key (XTest) to the first changed pixel in the area, and
# the mean milliseconds between two grabs while the probe looked.
key_ms() {  # keysym, file to append to, area x, area y
    "$probe" key-to-pixel "$1" "$3" "$4" "$area_w" "$area_h" >> "$2" || echo "  (no pixel changed after $1)" >&2
}
# The longest piece the program's user-interface thread timed itself (ZELMORA_BUSY_LOG)
# that began between two wall-clock times in ms; 0 when none took 0.05 ms.
busy_max() {  # from ms, to ms
    awk -v a="$1" -v b="$2" '$1 >= a && $1 <= b && $2 > m { m = $2 } END { printf "%.2f\n", m }' "$work/busy"
}
now_ms3() { date +%s%3N; }
# A window-manager ping round trip for as long as the press takes, and the program's own
# longest piece over the same span.
freeze() {  # name, ping-max arguments after the window
    t0=$(now_ms3)
    "$probe" ping-max "$w" "$@" >> "$work/$name-ping"
    busy_max "$t0" "$(now_ms3)" >> "$work/$name-busy"
}

echo "key to first changed pixel (ms, 6 presses in each of $runs runs, each key over an area of $area_w × $area_h pixels)"
for f in keypad step back; do : > "$work/$f"; done
for f in idle route tape; do : > "$work/$f-ping"; : > "$work/$f-busy"; done
: > "$work/busy"
for i in $(seq "$runs"); do
    start_program "$work/still" ZELMORA_BUSY_LOG="$work/busy"; wait_window '集中操作盤'; wait_window 'Zelmora - 型番'
    sleep 1
    console_at; panel_at
    name=idle; freeze 2000
    # The route setting runs a 3 s lamp test as timed steps: pinged from Enter until after it.
    enter_route
    name=route; freeze 4500 key Return
    for k in 1 2 3 4 5 6; do
        xdotool mousemove $((x + 71)) $((y + 130)) click 1  # 系統: the route field is empty again
        key_ms "$k" "$work/keypad" $((x + 17)) $((y + 8))
        key_ms space "$work/step" $((px + 80)) $((py + 130))   # stop 1 to 2
        key_ms Left "$work/back" $((px + 80)) $((py + 130))    # and back
    done
    import -window root "$work/before.png"
    name=tape; freeze 3000 click $((x + 201)) $((y + 122))
    import -window root "$work/after.png"
    if [ "$(compare -metric AE "$work/before.png" "$work/after.png" null: 2>&1 || true)" = 0 ]; then
        echo "  (送り changed nothing on the screen: is the announcement group enabled?)" >&2
    fi
    quit_program
done
grab() { cut -d' ' -f2 "$1" | median; }
echo "  step (Space):        $(cut -d' ' -f1 "$work/step" | stats)  (a grab every $(grab "$work/step") ms)"
echo "  step back (←):       $(cut -d' ' -f1 "$work/back" | stats)  (a grab every $(grab "$work/back") ms)"
echo "  keypad digit:        $(cut -d' ' -f1 "$work/keypad" | stats)  (a grab every $(grab "$work/keypad") ms; reference: the 系統 field shows the digit)"
for k in step back; do
    paste -d' ' "$work/$k" "$work/keypad" | awk 'NF >= 4 && $3 > 0 { print $1 / $3 }' | sort -n |
        awk -v s="$(cut -d' ' -f1 "$work/$k" | median)" -v r="$(cut -d' ' -f1 "$work/keypad" | median)" -v k="$k" '
            { v[NR] = $1 } END {
                printf "  %-20s %.2f of the medians, median %.2f of %d pairs (target at most 1.5)\n",
                    k " / keypad:", (r > 0 ? s / r : 0), (NR ? v[int((NR + 1) / 2)] : 0), NR }'
done
echo "longest UI-thread freeze (ms, $runs runs): a window-manager ping round trip, and beside it the longest"
echo "piece the program timed itself over the same span (its busy log, as bench_uibusy times pieces)"
spread() { sort -n "$1" | awk '{ v[NR] = $1 } END { if (NR) printf "%.2f", v[NR] - v[1] }'; }
echo "  route, ping:         $(stats < "$work/route-ping")  (Enter, then the 3 s lamp test)"
echo "         in-process:   $(stats < "$work/route-busy")"
echo "  送り, ping:          $(stats < "$work/tape-ping")  (an announcement spoken, a step)"
echo "         in-process:   $(stats < "$work/tape-busy")"
echo "  idle, ping:          $(stats < "$work/idle-ping"), spread $(spread "$work/idle-ping")  (reference: the program idle, 2 s: the floor a ping can see)"
echo "         in-process:   $(stats < "$work/idle-busy")  (0: no piece of 0.05 ms)"
