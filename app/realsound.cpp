// SPDX-License-Identifier: GPL-3.0-or-later
#include "realsound.h"

#include "core/osinfo.h"
#include "sound/espeaksynth.h"
#include "sound/speech.h"
#include "voicedialog.h"

namespace {

// The Japanese engine as the announcement controls use it, with its voice dialog.
class VoicedSpeech final : public SpeechEngine {
public:
    VoicedSpeech(std::unique_ptr<JapaneseSpeech> engine, Reporter& reporter)
        : m_engine(std::move(engine)), m_reporter(reporter) {}
    void speak(const QString& text, const QString& english) override { m_engine->speak(text, english); }
    void stop() override { m_engine->stop(); }
    qint32 status() override { return m_engine->status(); }
    void showSettingsDialog(QWidget* owner, const QString& title) override {
        // A failed save is told once; the voice stays as set for this run.
        if (!showVoiceSettings(*m_engine, owner, title) && !m_toldSaveFailed) {
            m_toldSaveFailed = true;
            m_reporter.report(QStringLiteral("音声の設定を保存できませんでした：") + voiceSettingsPath());
        }
    }

private:
    std::unique_ptr<JapaneseSpeech> m_engine;
    Reporter& m_reporter;
    bool m_toldSaveFailed = false;
};

}  // namespace

RealSound::RealSound(Clock& clock, Reporter& reporter)
    : m_reporter(reporter), m_player(m_media, clock, programBaseName()),
      m_speechWarmUp([] {
          // The voice first, which the announcements' engine waits for, then the list of
          // voices, which only the first English words need.
          if (EspeakSynth::acquire())
              EspeakSynth::listVoices();
      }) {}

RealSound::~RealSound() = default;

void RealSound::openOutput() {
    if (!m_audio)
        m_audio = std::make_unique<SdlAudio::Opener>();
}

std::unique_ptr<SpeechEngine> RealSound::createEngine() {
    auto engine = JapaneseSpeech::create(programSpeechConfig());
    if (!engine)
        return nullptr;
    return std::make_unique<VoicedSpeech>(std::move(engine), m_reporter);
}

void RealSound::SndPlay(const QString& file, const QString& slot, bool synchronous, int pauseMs,
                        std::function<void()> done) {
    m_player.SndPlay(file, slot, synchronous, pauseMs, std::move(done));
}

void RealSound::SndCloseAll() { m_player.SndCloseAll(); }
