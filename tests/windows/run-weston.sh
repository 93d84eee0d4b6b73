#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a test program beside a private headless weston (a Wayland compositor), as on a
# Wayland desktop: `run-weston.sh wayland PROGRAM...` with Wayland alone (no DISPLAY),
# `run-weston.sh x11 PROGRAM...` with a private Xvfb and openbox beside it (as XWayland
# would be). QT_QPA_PLATFORM is unset: the program chooses its platform itself. Exits 77
# (skipped) where weston is not installed.
#
# ZELMORA_TEST_SHOTS=FOLDER keeps the test's screenshots there.
set -eu
mode=$1
shift
command -v weston >/dev/null 2>&1 || { echo "weston is not installed"; exit 77; }

runtime=$(mktemp -d "${TMPDIR:-/tmp}/zelmora-weston.XXXXXX")
chmod 700 "$runtime"
socket=zelmora-test-$$
# --debug lets weston-screenshooter take screenshots; --idle-time=0 keeps the output
# awake (an idle weston stops painting, and a screenshot would wait for ever).
XDG_RUNTIME_DIR=$runtime weston --backend=headless-backend.so --use-pixman --socket="$socket" \
    --width=1280 --height=1024 --idle-time=0 --debug >"$runtime/weston.log" 2>&1 &
weston=$!
trap 'kill "$weston" 2>/dev/null || true; wait "$weston" 2>/dev/null || true; rm -rf "$runtime"' EXIT

tries=0
until [ -S "$runtime/$socket" ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ] || ! kill -0 "$weston" 2>/dev/null; then
        echo "weston did not start:"
        cat "$runtime/weston.log"
        exit 1
    fi
    sleep 0.1
done

# As in a Wayland session, where Qt by itself takes its Wayland plugin first.
export XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket" XDG_SESSION_TYPE=wayland
unset QT_QPA_PLATFORM
status=0
case $mode in
wayland)
    env -u DISPLAY "$@" || status=$?
    ;;
x11)
    xvfb-run -a -s "-screen 0 1280x1024x24" sh -c 'openbox >/dev/null 2>&1 & sleep 0.5; "$@"' run-weston "$@" || status=$?
    ;;
*)
    echo "usage: run-weston.sh wayland|x11 PROGRAM..."
    exit 2
    ;;
esac
exit "$status"
