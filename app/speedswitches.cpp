// SPDX-License-Identifier: GPL-3.0-or-later
#include "speedswitches.h"

#include <QByteArray>
#include <QtGlobal>

namespace {

// Reads each speed switch from its environment variable: unset, empty or exactly "0" leaves the
// mechanism on, while any other text, even "false" or "00", turns it off.
bool turnedOff(const char* variable) {
    const QByteArray value = qgetenv(variable);
    return !value.isEmpty() && value != "0";
}

}  // namespace

SpeedSwitches SpeedSwitches::fromEnvironment() {
    SpeedSwitches s;
    s.warmupThreads = !turnedOff("ZELMORA_NO_WARMUP");
    s.sessionBusWorkaround = !turnedOff("ZELMORA_NO_BUS_WORKAROUND");
    s.soundThread = !turnedOff("ZELMORA_NO_SOUND_THREAD");
    s.socketPixels = !turnedOff("ZELMORA_KEEP_MITSHM");
    return s;
}
