#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Remakes the sample cue sounds: a two-tone chime as wave audio (sox) and the same
# chime as a one-track MIDI file (written byte by byte).
set -eu
cd "$(dirname "$0")"

sox -n -r 22050 -c 1 -b 16 chime.wav \
    synth 0.45 sine 1318.5 fade q 0.005 0.45 0.35 : \
    synth 0.8 sine 1046.5 fade q 0.005 0.8 0.7 \
    gain -6

python3 - <<'PY'
import struct

def vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.insert(0, (n & 0x7F) | 0x80)
        n >>= 7
    return bytes(out)

events = vlq(0) + bytes([0xFF, 0x51, 3]) + (600000).to_bytes(3, "big")  # 100 quarter notes a minute
events += vlq(0) + bytes([0xC0, 14])  # tubular bells
for note, ticks in ((88, 480), (84, 960)):
    events += vlq(0) + bytes([0x90, note, 100]) + vlq(ticks) + bytes([0x80, note, 0])
events += vlq(0) + bytes([0xFF, 0x2F, 0])
track = b"MTrk" + struct.pack(">I", len(events)) + events
header = b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480)
open("chime.mid", "wb").write(header + track)
PY
