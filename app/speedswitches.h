// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The switches of the mechanisms the program carries only for speed, read once from the
// environment at the start. Each variable set to anything but "" or "0" turns its
// mechanism off, for comparing or where it misbehaves; with none set, all are on.
// `make bench-gui` measures the program with each on and off.
//   ZELMORA_NO_WARMUP=1          the start's warm-up threads (warmup.h): the UI thread
//                                fills the caches itself when it first needs them
//   ZELMORA_NO_BUS_WORKAROUND=1  the session-bus workaround (sessionbus.h): no looking
//                                whether a bus can be reached, no connection opened early
//   ZELMORA_NO_SOUND_THREAD=1    the sound module's loading thread (soundloading.h): the
//                                module loads on the UI thread at its first use
//   ZELMORA_KEEP_MITSHM=1        window pixels over the X11 socket (socketpixels.h): Qt
//                                keeps its shared-memory window buffers
// The stop-name line's presenter thread lies below app/ and has its own variable,
// ZELMORA_LINE_IN_EVENT_LOOP=1 (controls/stopname/linepresenter.h).

struct SpeedSwitches {
    bool warmupThreads = true;
    bool sessionBusWorkaround = true;
    bool soundThread = true;
    bool socketPixels = true;

    static SpeedSwitches fromEnvironment();
};
