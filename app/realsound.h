// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The sound inside the module: cue sounds on SDL, the Japanese speech with its voice dialog.

#include "soundmodule.h"
#include "sound/sdlaudio.h"
#include "sound/sdlmedia.h"
#include "sound/sndapi.h"

class RealSound final : public SoundModule, public CueSounds {
public:
    RealSound(Clock& clock, Reporter& reporter);
    ~RealSound() override;

    CueSounds& cues() override { return *this; }
    std::unique_ptr<SpeechEngine> createEngine() override;
    void openOutput() override;

    void SndPlay(const QString& file, const QString& slot, bool synchronous, int pauseMs,
                 std::function<void()> done) override;
    void SndCloseAll() override;

private:
    Reporter& m_reporter;
    SdlMediaService m_media;
    SoundPlayer m_player;
    // The audio output opens in the background (once asked to: probing the sound cards
    // may start processes, which stalls the program's other threads meanwhile) so that
    // the first cue does not wait for it; the synthesiser loads its voice data in the
    // background from the start, so the announcements' engine finds it ready.
    std::unique_ptr<SdlAudio::Opener> m_audio;
    SdlThread m_speechWarmUp;
};
