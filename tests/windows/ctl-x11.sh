#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# zelmora-ctl on the real program, on an X server with a window manager (run it through
# run-x11.sh): "route 12 1" and six "step" show the same fare panel, pixel for pixel, as
# the keypad and six clicks on "データ送り"; "state" prints what the panel shows and
# "watch" one event a step.
#   ctl-x11.sh BUILD_DIR
set -eu
build=$(cd "$1" && pwd)
work=$(mktemp -d)
pid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    for log in "$work"/*/program.log; do
        [ -s "$log" ] && { echo "$log:" >&2; cat "$log" >&2; }
    done
    exit 1
}
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"

# Each run: the program and the tool copied into a folder of their own, which is their
# settings folder, so that the tool finds the program's socket as it would beside it. A
# long stop name scrolls in from the right at a place that depends on the time since its
# step; at the fastest speed it has passed within a tenth of a second and the line waits
# three seconds before its next pass, so that both pictures catch the same line (the
# name itself is compared through "state"). The keypad is in front, and the console
# sits clear of the panel.
start() {
    dir=$work/$1
    mkdir -p "$dir"
    cp "$build/zelmora" "$build/zelmora-ctl" "$dir/"
    "$build/zelmora-settings" defaults "$dir/zelmora.in4"
    "$build/zelmora-settings" set "$dir/zelmora.in4" "slider ｽｸﾛｰﾙ速度=2000" "slider ｽｸﾛｰﾙ間隔=3000" InputMode=0 \
        "control panel left=13500" "control panel top=12000"
    (cd "$build/data" && exec "$dir/zelmora" --control >"$dir/program.log" 2>&1) &
    pid=$!
    console=$(timeout 20 xdotool search --sync --name '集中操作盤' | head -n 1)
    [ -n "$console" ] || fail "no console window"
    ctl=$dir/zelmora-ctl
}
stop() {
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    pid=
}
# The fare panel's window, cut from the screen (xwininfo has its true place).
shoot() {
    import -window root "$work/screen.png"
    panel=$(xdotool search --name '^Zelmora - ' | head -n 1)
    info=$(xwininfo -id "$panel")
    x=$(echo "$info" | awk '/Absolute upper-left X/ { print $4 }')
    y=$(echo "$info" | awk '/Absolute upper-left Y/ { print $4 }')
    w=$(echo "$info" | awk '/Width:/ { print $2 }')
    h=$(echo "$info" | awk '/Height:/ { print $2 }')
    convert "$work/screen.png" -crop "${w}x${h}+${x}+${y}" +repage "$1"
}

# 1. Over the control socket.
start ctl
tries=0
until "$ctl" hello >/dev/null 2>&1; do
    tries=$((tries + 1))
    [ "$tries" -lt 50 ] || fail "zelmora-ctl hello: $("$ctl" hello 2>&1 || true)"
    sleep 0.2
done
"$ctl" --count 10 watch >"$work/watch.txt" &
watcher=$!
sleep 1  # the watcher subscribes
"$ctl" route 12 1 || fail "route 12 1"
for i in 1 2 3 4 5 6; do
    "$ctl" step || fail "step $i"
done
tries=0
while kill -0 "$watcher" 2>/dev/null; do
    tries=$((tries + 1))
    [ "$tries" -lt 50 ] || fail "watch did not end: $(cat "$work/watch.txt")"
    sleep 0.2
done
wait "$watcher" || fail "watch: $(cat "$work/watch.txt")"
"$ctl" state >"$work/state.txt" || fail "state"
sleep 0.5
shoot "$work/by-ctl.png"
stop

# What the tool printed: one stop event for each step, after the route's own events.
events=$(cut -d' ' -f1-3 "$work/watch.txt" | tr '\n' ',')
[ "$events" = "busy on,route 12 1,stop 1 青葉台駅前,busy off,stop 2 青葉台二丁目,stop 3 市民会館,stop 4 本町通り,stop 5 中央郵便局前,stop 6 市役所前,stop 7 県立総合医療センター入口," ] ||
    fail "watch printed: $events"
grep -qx 'row 7' "$work/state.txt" || fail "state: $(cat "$work/state.txt")"
grep -qx 'name 県立総合医療センター入口' "$work/state.txt" || fail "state: $(cat "$work/state.txt")"
grep -q '^fares 2[0-9][0-9] ' "$work/state.txt" || fail "state: $(cat "$work/state.txt")"

# 2. The same by hand: route 12 from section 1 on the keypad, then six clicks.
start clicks
sleep 2
press() {
    xdotool mousemove --window "$console" "$1" "$2" click 1
    sleep 0.3
}
press 71 130    # 系統
xdotool key 1 2
press 103 130   # 区間
xdotool key 1 Return
sleep 4         # the lamp test lasts three seconds
for i in 1 2 3 4 5 6; do
    press 205 58    # データ送り
done
sleep 0.5
shoot "$work/by-clicks.png"
"$work/clicks/zelmora-ctl" state >"$work/state-clicks.txt" || fail "state after the clicks"
stop

cmp -s "$work/state.txt" "$work/state-clicks.txt" || fail "states differ: $(diff "$work/state.txt" "$work/state-clicks.txt")"
differ=$(compare -metric AE "$work/by-ctl.png" "$work/by-clicks.png" "$work/diff.png" 2>&1 || true)
# KEEP_SHOTS=DIR keeps both pictures and their difference there.
if [ -n "${KEEP_SHOTS:-}" ]; then
    cp "$work/by-ctl.png" "$work/by-clicks.png" "$work/diff.png" "$KEEP_SHOTS/"
fi
[ "$differ" = 0 ] || fail "the panels differ in $differ pixels"
echo "PASS: the panel after zelmora-ctl equals the panel after six clicks"
