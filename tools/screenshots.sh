#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Screenshots of the fare panel with the sample route set and of the control panel, as the
# README shows them. Runs the program on a private Xvfb server with openbox, sets route 12
# from section 1 on the keypad with xdotool (系統, 1 2, 区間, 1, Enter), steps a few stops
# and saves panel.png, console.png and screen.png (the whole screen).
#
#   tools/screenshots.sh [OUT_DIR]          default: docs/images
#
# Environment:
#   BUILD       build folder of the program (default: build); the program runs from a copy
#               in a temporary folder, so that its settings there start afresh
#   ZELMORA     a program to run instead (for example /usr/bin/zelmora, started with a
#               temporary home folder, so that it finds the sample route as from a menu)
#   SCALE       QT_SCALE_FACTOR of the run (default 1)
#   STEPS       stops to step forward after the route is set (default 5)
#   ZOOM        zoom the panel to this (1.5, 2, ... 4) with Ctrl+plus before stepping
#   FULLSCREEN  1: press F11 (full screen) once the route is set, before stepping
#   SCREEN      the Xvfb screen (default 1280x1024x24)
set -eu

if [ -z "${ZELMORA_SHOT_INNER:-}" ]; then
    cd "$(dirname "$0")/.."
    out=$(mkdir -p "${1:-docs/images}" && cd "${1:-docs/images}" && pwd)
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    if [ -n "${ZELMORA:-}" ]; then
        program=$ZELMORA
        rundir=$work/home
        mkdir -p "$rundir"
        export HOME="$rundir" XDG_CONFIG_HOME="$rundir/.config"
    else
        build=$(cd "${BUILD:-build}" && pwd)
        cp "$build/zelmora" "$work/zelmora"
        program=$work/zelmora
        rundir=$build/data
    fi
    mkdir -p "$work/runtime" && chmod 700 "$work/runtime"
    export XDG_RUNTIME_DIR="$work/runtime"
    export ZELMORA_SHOT_INNER=1 OUT="$out" PROGRAM="$program" RUNDIR="$rundir" WORK="$work"
    exec xvfb-run -a -s "-screen 0 ${SCREEN:-1280x1024x24}" "$0"
fi

# Inside the X server from here on.
scale=${SCALE:-1}
openbox >/dev/null 2>&1 &
sleep 1
cd "$RUNDIR"
QT_SCALE_FACTOR=$scale "$PROGRAM" >"$WORK/program.log" 2>&1 &
pid=$!
console=$(xdotool search --sync --name '集中操作盤' | head -n 1)
sleep 2

# Keypad keys in the console's own (unscaled) pixels: 系統 and 区間 are on the last row.
at() { awk -v v="$1" -v s="$scale" 'BEGIN { printf "%d", v * s }'; }
press() {
    xdotool mousemove --window "$console" "$(at "$1")" "$(at "$2")" click 1
    sleep 0.3
}
press 71 130    # 系統
xdotool key 1 2
press 103 130   # 区間
xdotool key 1 Return
sleep 4         # the lamp test lasts three seconds
presses=$(awk -v z="${ZOOM:-1}" 'BEGIN { printf "%d", (z - 1) * 2 }')
while [ "$presses" -gt 0 ]; do
    xdotool key ctrl+plus
    sleep 0.3
    presses=$((presses - 1))
done
if [ "${FULLSCREEN:-0}" = 1 ]; then
    xdotool key F11   # the console keeps the focus: the steps below go to it
    sleep 1
fi
i=0
while [ "$i" -lt "${STEPS:-5}" ]; do
    xdotool key space
    sleep 0.4
    i=$((i + 1))
done
sleep 1.5

# Each window's place on the screen, from xwininfo (xdotool adds openbox's frame twice).
crop() {
    info=$(xwininfo -id "$1")
    x=$(echo "$info" | awk '/Absolute upper-left X/ { print $4 }')
    y=$(echo "$info" | awk '/Absolute upper-left Y/ { print $4 }')
    w=$(echo "$info" | awk '/Width:/ { print $2 }')
    h=$(echo "$info" | awk '/Height:/ { print $2 }')
    convert "$WORK/screen.png" -crop "${w}x${h}+${x}+${y}" +repage "$2"
}
import -window root "$WORK/screen.png"
panel=$(xdotool search --name '^Zelmora - ' | head -n 1)
crop "$panel" "$OUT/panel.png"
crop "$console" "$OUT/console.png"
cp "$WORK/screen.png" "$OUT/screen.png"
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
if [ -s "$WORK/program.log" ]; then
    echo "The program said:" >&2
    cat "$WORK/program.log" >&2
fi
echo "Wrote $OUT/panel.png, $OUT/console.png and $OUT/screen.png"
