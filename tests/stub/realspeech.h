// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The real Japanese engine behind the announcement controls' interface, for benchmarks
// and the soak that speak into the audio output (no voice dialog).

#include <memory>

#include "core/host.h"
#include "sound/speech.h"

struct EngineAdapter final : SpeechEngine {
    explicit EngineAdapter(std::unique_ptr<JapaneseSpeech> e) : engine(std::move(e)) {}
    void speak(const QString& text, const QString& english) override { engine->speak(text, english); }
    void stop() override { engine->stop(); }
    qint32 status() override { return engine->status(); }
    void showSettingsDialog(QWidget*, const QString&) override {}
    std::unique_ptr<JapaneseSpeech> engine;
};

// Hands out the real engine; `last` is the one made last, to watch it.
struct RealSpeech final : Speech {
    JapaneseSpeech* last = nullptr;
    std::unique_ptr<SpeechEngine> createEngine() override {
        auto e = JapaneseSpeech::create(programSpeechConfig());
        if (!e)
            return nullptr;
        last = e.get();
        return std::make_unique<EngineAdapter>(std::move(e));
    }
};
