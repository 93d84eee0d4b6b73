// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Cue sounds and speech rendered into a mix instead of played, for recording a run faster
// than real time: the same decoding as the output (SDL_mixer, MIDI through FluidSynth and
// the system's soundfont, the MIDI tail cut), the same voice (MeCab, espeak-ng, the voice
// settings) and the same mixing function SDL_mixer uses. Time is read from a clock the
// caller moves; a sound started at a moment lies in the mix from that moment's frame on.

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "core/host.h"
#include "sndapi.h"
#include "speech.h"

class SdlAudio;
class KanaReader;
class EspeakSynth;

class OfflineMix {
public:
    using Pcm = std::shared_ptr<const std::vector<qint16>>;  // interleaved S16 in the mix's format

    // The shared output gives the format and decodes; null when it cannot open.
    static std::unique_ptr<OfflineMix> create();
    explicit OfflineMix(std::shared_ptr<SdlAudio> audio);
    ~OfflineMix();

    SdlAudio& audio() const { return *m_audio; }
    int rate() const { return m_rate; }
    int channels() const { return m_channels; }  // interleaved channels of a frame
    qint64 frameAt(qint64 ms) const { return ms * m_rate / 1000; }

    // A mixer channel of its own: one sound at a time, a new one replaces the old.
    int addChannel();
    // Puts the sound on the channel from frame `at`, at volume 0..128, cutting what played there.
    void start(int channel, Pcm pcm, qint64 at, int volume);
    // Cuts the channel's sound at frame `at`.
    void stop(int channel, qint64 at);
    // The frame where the channel's last sound ends (0 when it never had one).
    qint64 endFrame(int channel) const;

    // The mix of frames [mixed(), upTo), interleaved S16; sounds already mixed past are
    // dropped. Sounds may only be started and cut at or after mixed().
    std::vector<qint16> mixTo(qint64 upTo);
    qint64 mixed() const { return m_mixed; }

private:
    struct Voice {
        Pcm pcm;
        qint64 start = 0;
        qint64 end = 0;
        int volume = 128;
    };
    std::shared_ptr<SdlAudio> m_audio;
    int m_rate = 0;
    int m_channels = 0;
    std::vector<std::vector<Voice>> m_voices;  // per channel, in order of their start
    std::vector<qint64> m_end;
    qint64 m_mixed = 0;
};

// The cue slots' media devices, each a channel of the mix.
class OfflineCueMedia final : public MediaService {
public:
    OfflineCueMedia(OfflineMix& mix, std::function<qint64()> nowMs);
    void close(const QString& alias) override;
    void open(const QString& file, DeviceType type, const QString& alias) override;
    void play(const QString& alias) override;
    void stop(const QString& alias) override;
    bool isPlaying(const QString& alias) const override;
    qint64 remainingMs(const QString& alias) const override;

private:
    struct Device {
        int channel = -1;
        OfflineMix::Pcm pcm;
    };
    qint64 nowFrame() const { return m_mix.frameAt(m_nowMs()); }
    OfflineMix& m_mix;
    std::function<qint64()> m_nowMs;
    std::map<QString, Device> m_devices;
    std::map<QString, int> m_channels;  // a slot keeps its channel once it has one
};

// The announcement voice into the mix, on a channel of its own.
class OfflineSpeech final : public Speech {
public:
    OfflineSpeech(OfflineMix& mix, std::function<qint64()> nowMs, SpeechConfig config);
    ~OfflineSpeech() override;
    // An engine speaking into the mix, or null when the dictionary or the voice is missing.
    std::unique_ptr<SpeechEngine> createEngine() override;
    // When the last speech ends (or was cut), in ms of the clock; 0 before the first.
    qint64 speechEndMs() const;
    // The texts spoken so far, with the ms each began at.
    struct Spoken {
        qint64 atMs;
        qint64 endMs;
        QString text;
    };
    const std::vector<Spoken>& spoken() const { return m_spoken; }

private:
    class Engine;
    OfflineMix& m_mix;
    std::function<qint64()> m_nowMs;
    SpeechConfig m_config;
    int m_channel = -1;
    std::vector<Spoken> m_spoken;
};
