// SPDX-License-Identifier: GPL-3.0-or-later
#include "espeaksynth.h"

#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>
#include <mutex>

namespace {

std::vector<qint16>* g_target = nullptr;  // where the running synthesis writes
std::mutex g_lock;                        // one use of espeak-ng's state at a time

int onSamples(short* samples, int count, espeak_EVENT*) {
    if (g_target && samples && count > 0)
        g_target->insert(g_target->end(), samples, samples + count);
    return 0;  // go on
}

}  // namespace

std::shared_ptr<EspeakSynth> EspeakSynth::acquire() {
    // espeak-ng is initialised once per process and never terminated: a second
    // initialisation after espeak_ng_Terminate hangs in the library (1.51).
    static const std::shared_ptr<EspeakSynth> synth = []() -> std::shared_ptr<EspeakSynth> {
        espeak_ng_InitializePath(nullptr);
        espeak_ng_ERROR_CONTEXT context = nullptr;
        if (espeak_ng_Initialize(&context) != ENS_OK) {
            espeak_ng_ClearErrorContext(&context);
            return nullptr;
        }
        // The Japanese voice by its file, which loads it straight away; by its name "ja"
        // the library first reads every voice file to find it.
        if (espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, 0, nullptr) != ENS_OK ||
            (espeak_ng_SetVoiceByName("jpx/ja") != ENS_OK && espeak_ng_SetVoiceByName("ja") != ENS_OK))
            return nullptr;
        espeak_SetSynthCallback(onSamples);
        std::shared_ptr<EspeakSynth> s(new EspeakSynth);
        s->m_rate = espeak_ng_GetSampleRate();
        return s;
    }();
    return synth;
}

EspeakSynth::~EspeakSynth() = default;

void EspeakSynth::listVoices() {
    const std::lock_guard guard(g_lock);
    espeak_ListVoices(nullptr);
}

bool EspeakSynth::synthesize(const QString& markup, int rate, int pitch, std::vector<qint16>& pcm) {
    const std::lock_guard guard(g_lock);
    pcm.clear();
    espeak_ng_SetParameter(espeakRATE, qBound(80, rate, 450), 0);
    espeak_ng_SetParameter(espeakPITCH, qBound(0, pitch, 100), 0);
    const QByteArray text = markup.toUtf8();
    g_target = &pcm;
    const espeak_ng_STATUS status =
        espeak_ng_Synthesize(text.constData(), static_cast<size_t>(text.size()) + 1, 0, POS_CHARACTER, 0,
                             espeakCHARS_UTF8 | espeakSSML, nullptr, nullptr);
    g_target = nullptr;
    return status == ENS_OK;
}
