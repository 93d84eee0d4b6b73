// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The real host's sound, a module of its own: the cue sounds (SDL2, SDL2_mixer, FluidSynth)
// and the Japanese speech (MeCab, espeak-ng) bring some fifty libraries with them. The
// program loads the module in the background, so its start neither loads nor
// initialises them.

#include <QtGlobal>
#include <memory>

#include "core/host.h"

class SoundModule {
public:
    virtual ~SoundModule() = default;
    virtual CueSounds& cues() = 0;
    // The announcements' engine, or null when a part of the speech cannot start.
    virtual std::unique_ptr<SpeechEngine> createEngine() = 0;
    // Starts opening the audio output in the background, so that the first cue finds it
    // open; a cue before that opens it itself.
    virtual void openOutput() = 0;
};

// The module's one exported function: its sound on the program's clock, telling the user
// through the program's reporter.
using CreateSoundModule = SoundModule* (*)(Clock& clock, Reporter& reporter);
inline constexpr char kCreateSoundModule[] = "zelmora_create_sound";
// The module's file name without the platform's suffix.
inline constexpr char kSoundModuleName[] = "zelmora-sound";
