// SPDX-License-Identifier: GPL-3.0-or-later
// The sound module's entry point.
#include "realsound.h"

extern "C" Q_DECL_EXPORT SoundModule* zelmora_create_sound(Clock& clock, Reporter& reporter) {
    return new RealSound(clock, reporter);
}
