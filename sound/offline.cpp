// SPDX-License-Identifier: GPL-3.0-or-later
#include "offline.h"

#include <QFile>
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <algorithm>

#include "core/paths.h"
#include "espeaksynth.h"
#include "kana.h"
#include "pcm.h"
#include "sdlaudio.h"
#include "sdlmedia.h"

namespace {

// A decoded chunk's samples, copied out so that the chunk can go at once.
OfflineMix::Pcm samplesOf(Mix_Chunk* chunk) {
    // A null chunk gives an empty vector, not a null pointer, so callers can dereference the
    // result. The chunk's length is in bytes and a sample takes two, hence the halving. The chunk
    // is freed here, so the caller must not touch it afterwards.
    auto pcm = std::make_shared<std::vector<qint16>>();
    if (chunk) {
        const auto* s = reinterpret_cast<const qint16*>(chunk->abuf);
        pcm->assign(s, s + chunk->alen / 2);
        SdlAudio::freeChunk(chunk);
    }
    return pcm;
}

}  // namespace

// Rate and channel count are divisors throughout the mix (samples to frames, frames to
// milliseconds), so an output reporting zero for either is refused here.
std::unique_ptr<OfflineMix> OfflineMix::create() {
    std::shared_ptr<SdlAudio> audio = SdlAudio::acquire();
    // The mix is S16 like the output it imitates; another format would be mixed wrongly.
    if (!audio || !audio->sampleFormatS16() || audio->rate() <= 0 || audio->channels() <= 0)
        return nullptr;
    return std::make_unique<OfflineMix>(std::move(audio));
}

// The format is read through the member, because the parameter has already been moved from; this
// relies on m_audio being declared before m_rate and m_channels.
OfflineMix::OfflineMix(std::shared_ptr<SdlAudio> audio)
    : m_audio(std::move(audio)), m_rate(m_audio->rate()), m_channels(m_audio->channels()) {}

OfflineMix::~OfflineMix() = default;

// The returned number indexes both m_voices and m_end, so the two must grow together. Channels are
// not removed, and the other methods take the number without a range check.
int OfflineMix::addChannel() {
    m_voices.emplace_back();
    m_end.push_back(0);
    return static_cast<int>(m_voices.size()) - 1;
}

// The older sound is cut at the same frame before the new one is added, so the two never overlap.
// A start before m_mixed moves up to it, since those frames have already been handed out. In
// stereo, 88200 samples from frame 1000 make 44100 frames and end at 45100. An empty or null sound
// adds no voice and ends where it starts.
void OfflineMix::start(int channel, Pcm pcm, qint64 at, int volume) {
    stop(channel, at);
    at = std::max(at, m_mixed);
    const qint64 frames = pcm ? static_cast<qint64>(pcm->size()) / m_channels : 0;
    m_end[channel] = at + frames;
    if (frames > 0)
        m_voices[channel].push_back(Voice{std::move(pcm), at, at + frames, std::clamp(volume, 0, MIX_MAX_VOLUME)});
}

void OfflineMix::stop(int channel, qint64 at) {
    at = std::max(at, m_mixed);
    // A cut only shortens. A voice covering 100 to 500 ends at 300 when cut there, while a cut at
    // 50 leaves it from 100 to 100, which mixes nothing. The voice stays listed because its part
    // before the cut may still have to be mixed.
    for (Voice& v : m_voices[channel])
        v.end = std::min(v.end, std::max(at, v.start));
    m_end[channel] = std::min(m_end[channel], at);
}

qint64 OfflineMix::endFrame(int channel) const { return m_end[channel]; }

std::vector<qint16> OfflineMix::mixTo(qint64 upTo) {
    const qint64 from = m_mixed;
    // A request that does not reach past m_mixed returns nothing and leaves the position alone, so
    // the mix never moves backwards.
    if (upTo <= from)
        return {};
    std::vector<qint16> out(static_cast<size_t>((upTo - from) * m_channels), 0);
    for (auto& voices : m_voices) {
        for (const Voice& v : voices) {
            // The part of the voice inside this block. For a block from 1000 to 2000 and a voice
            // from 1500 to 2500, it is 1500 to 2000: written 500 frames into the block and read
            // from the voice's first frame. The next block goes on from the voice's frame 500.
            const qint64 a = std::max(from, v.start), b = std::min(upTo, v.end);
            if (a >= b)
                continue;
            // SDL_mixer mixes each channel into the stream with this function and the
            // channel's volume.
            SDL_MixAudioFormat(reinterpret_cast<Uint8*>(out.data() + (a - from) * m_channels),
                               reinterpret_cast<const Uint8*>(v.pcm->data() + (a - v.start) * m_channels),
                               AUDIO_S16SYS, static_cast<Uint32>((b - a) * m_channels * 2), v.volume);
        }
        // Voices reaching beyond this block keep their samples for the next call.
        voices.erase(std::remove_if(voices.begin(), voices.end(), [upTo](const Voice& v) { return v.end <= upTo; }),
                     voices.end());
    }
    m_mixed = upTo;
    return out;
}

// ---- cue sounds

OfflineCueMedia::OfflineCueMedia(OfflineMix& mix, std::function<qint64()> nowMs)
    : m_mix(mix), m_nowMs(std::move(nowMs)) {}

// The stop must come first, because it finds the channel through the device entry erased next. A
// voice in the mix shares the samples, so what sounded before the cut can still be mixed.
void OfflineCueMedia::close(const QString& alias) {
    stop(alias);
    m_devices.erase(alias);
}

void OfflineCueMedia::open(const QString& file, DeviceType type, const QString& alias) {
    // The old device goes before the file is even read, so after a failed open the alias has no
    // device and playing it does nothing.
    close(alias);
    QFile f(toLocalPath(file));
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = f.readAll();
    if (!cueFitsType(bytes, type))
        return;
    Mix_Chunk* chunk = decodeCue(m_mix.audio(), bytes, type);
    if (!chunk)
        return;
    // The channel is made at the alias's first successful open and reused for later ones, so
    // reopening a slot does not add channels to the mix.
    auto [it, fresh] = m_channels.try_emplace(alias, -1);
    if (fresh)
        it->second = m_mix.addChannel();
    m_devices[alias] = Device{it->second, samplesOf(chunk)};
}

// Each play starts from the sound's beginning and cuts a run of the same alias still going. An
// alias without a device is ignored.
void OfflineCueMedia::play(const QString& alias) {
    const auto it = m_devices.find(alias);
    if (it != m_devices.end())
        m_mix.start(it->second.channel, it->second.pcm, nowFrame(), MIX_MAX_VOLUME);
}

void OfflineCueMedia::stop(const QString& alias) {
    const auto it = m_devices.find(alias);
    if (it != m_devices.end())
        m_mix.stop(it->second.channel, nowFrame());
}

bool OfflineCueMedia::isPlaying(const QString& alias) const { return remainingMs(alias) > 0; }

qint64 OfflineCueMedia::remainingMs(const QString& alias) const {
    const auto it = m_devices.find(alias);
    if (it == m_devices.end())
        return 0;
    const qint64 left = m_mix.endFrame(it->second.channel) - nowFrame();
    // Rounded up, so that isPlaying stays true through the last frame: one frame left at 44100 Hz
    // gives 1 ms, where plain division would give 0.
    return left > 0 ? (left * 1000 + m_mix.rate() - 1) / m_mix.rate() : 0;
}

// ---- speech

class OfflineSpeech::Engine final : public SpeechEngine {
public:
    // The voice settings are read once here, so a change in the settings file reaches only engines
    // created later. The engine keeps a reference to its owner, which must outlive it.
    Engine(OfflineSpeech& owner, std::unique_ptr<KanaReader> reader, std::shared_ptr<EspeakSynth> synth)
        : m_owner(owner), m_reader(std::move(reader)), m_synth(std::move(synth)),
          m_voice(owner.m_config.settingsPath.isEmpty() ? VoiceSettings() : readVoiceSettings(owner.m_config.settingsPath)),
          m_voiceEn(owner.m_config.settingsPath.isEmpty() ? VoiceSettings()
                                                          : readEnglishVoiceSettings(owner.m_config.settingsPath)) {}

    void speak(const QString& text, const QString& english) override {
        stop();
        m_status = 0;
        const qint64 now = m_owner.m_nowMs();
        // As the live engine: the reading cut into pieces, then the English text's pieces,
        // each synthesised at its voice's rate and pitch and converted by the mixer; the
        // pieces follow one another, each at its voice's volume.
        struct Piece {
            QString text;
            bool english;
        };
        std::vector<Piece> job;
        for (const QString& p : JapaneseSpeech::pieces(m_reader->read(text)))
            job.push_back({p, false});
        for (const QString& p : JapaneseSpeech::englishPieces(english))
            job.push_back({p, true});
        auto pcm = std::make_shared<std::vector<qint16>>();
        for (const Piece& piece : job) {
            const VoiceSettings& v = piece.english ? m_voiceEn : m_voice;
            std::vector<qint16> mono;
            const QString markup = piece.english ? englishSpeechMarkup(piece.text) : speechMarkup(piece.text);
            if (!m_synth->synthesize(markup, v.rate, v.pitch, mono)) {
                // A failure ends the job, but the pieces rendered so far are still started and
                // logged below. The status stays -1 until the next speak.
                m_status = -1;
                break;
            }
            if (mono.empty())
                continue;
            // The synthesiser gives mono at its own rate; wrapping it as a WAV lets the mixer's
            // decoder convert it to the mix's rate and channels.
            Mix_Chunk* chunk = m_owner.m_mix.audio().decode(
                makeWav(mono.data(), static_cast<qsizetype>(mono.size()), m_synth->sampleRate(), 1));
            if (!chunk) {
                m_status = -1;
                break;
            }
            // The channel's volume applied as SDL mixes it (sample × volume / 128), so the
            // whole speech can go into the mix at full volume.
            const int volume = v.volume * MIX_MAX_VOLUME / VoiceSettings::MaxVolume;
            const OfflineMix::Pcm part = samplesOf(chunk);
            for (qint16 s : *part)
                pcm->push_back(static_cast<qint16>(s * volume / MIX_MAX_VOLUME));
        }
        OfflineMix& mix = m_owner.m_mix;
        // The start is the moment read before synthesis, so the time spent rendering does not
        // delay the speech in the mix. With no samples at all, the speech is still logged, ending
        // where it began.
        mix.start(m_owner.m_channel, pcm, mix.frameAt(now), MIX_MAX_VOLUME);
        const qint64 end = mix.endFrame(m_owner.m_channel) * 1000 / mix.rate();
        m_owner.m_spoken.push_back(Spoken{now, end, text});
    }
    void stop() override {
        OfflineMix& mix = m_owner.m_mix;
        const qint64 now = m_owner.m_nowMs();
        mix.stop(m_owner.m_channel, mix.frameAt(now));
        // The minimum keeps the end of a speech that had already finished: one over at 3000 ms
        // stays so when stopped at 5000, and becomes 2000 when stopped at 2000. As speak calls
        // this before adding its own entry, the last entry is then the previous speech.
        if (!m_owner.m_spoken.empty())
            m_owner.m_spoken.back().endMs = std::min(m_owner.m_spoken.back().endMs, now);
    }
    qint32 status() override { return m_status; }
    void showSettingsDialog(QWidget*, const QString&) override {}

private:
    OfflineSpeech& m_owner;
    std::unique_ptr<KanaReader> m_reader;
    std::shared_ptr<EspeakSynth> m_synth;
    VoiceSettings m_voice;
    VoiceSettings m_voiceEn;
    qint32 m_status = 0;
};

OfflineSpeech::OfflineSpeech(OfflineMix& mix, std::function<qint64()> nowMs, SpeechConfig config)
    : m_mix(mix), m_nowMs(std::move(nowMs)), m_config(std::move(config)), m_channel(mix.addChannel()) {}

OfflineSpeech::~OfflineSpeech() = default;

// Engines made here share the owner's one channel, so a speech from one cuts a speech from
// another.
std::unique_ptr<SpeechEngine> OfflineSpeech::createEngine() {
    auto reader = KanaReader::open(m_config.dictionaryDir, m_config.userDictionary);
    if (!reader)
        return nullptr;
    auto synth = EspeakSynth::acquire();
    if (!synth)
        return nullptr;
    return std::make_unique<Engine>(*this, std::move(reader), std::move(synth));
}

qint64 OfflineSpeech::speechEndMs() const { return m_mix.endFrame(m_channel) * 1000 / m_mix.rate(); }
