// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The espeak-ng synthesiser with its Japanese voice "ja", producing 16-bit mono PCM.
// espeak-ng keeps its state in the library, so there is one instance for the whole run;
// synthesize() and listVoices() take a lock, so one runs at a time whichever thread asks.

#include <QString>
#include <memory>
#include <vector>

class EspeakSynth {
public:
    // The process's synthesiser; null when espeak-ng or its "ja" voice cannot be loaded.
    static std::shared_ptr<EspeakSynth> acquire();
    ~EspeakSynth();
    EspeakSynth(const EspeakSynth&) = delete;
    EspeakSynth& operator=(const EspeakSynth&) = delete;

    int sampleRate() const { return m_rate; }

    // Reads espeak-ng's list of installed voices, which it reads at the first switch to
    // another voice (the English words of a markup) otherwise.
    static void listVoices();

    // Speaks SSML markup (see speechMarkup) at the rate (words a minute, 80..450) and
    // pitch (0..100) into pcm; false when espeak-ng reports an error.
    bool synthesize(const QString& markup, int rate, int pitch, std::vector<qint16>& pcm);

private:
    EspeakSynth() = default;
    int m_rate = 0;
};
