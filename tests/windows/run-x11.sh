#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a test program on a private Xvfb server with the openbox window manager, so that
# window placement and moves behave as on a desktop.
set -eu
exec xvfb-run -a -s "-screen 0 1280x1024x24" sh -c 'openbox >/dev/null 2>&1 & sleep 0.5; QT_QPA_PLATFORM=xcb "$@"' run-x11 "$@"
