// SPDX-License-Identifier: GPL-3.0-or-later
#include "sdlmedia.h"

#include <QFile>
#include <SDL2/SDL_mixer.h>

#include "core/paths.h"
#include "pcm.h"
#include "sdlaudio.h"

namespace {

// The file's own header decides whether the device type can play it, as a wave-audio
// device plays only RIFF wave files and a sequencer only MIDI files.
bool fitsType(const QByteArray& bytes, MediaService::DeviceType type) {
    // A RIFF file begins with "RIFF", a four-byte size that is not looked at here, and the form
    // type at offset 8, so fewer than 12 bytes cannot hold the whole header.
    if (type == MediaService::DeviceType::WaveAudio)
        return bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WAVE";
    return bytes.startsWith("MThd") || (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "RMID");
}

// A RIFF MIDI file wraps a standard MIDI file in its "data" chunk.
QByteArray standardMidi(const QByteArray& bytes) {
    if (bytes.startsWith("MThd"))
        return bytes;
    // Everything from the first "MThd" to the end is kept, including whatever follows the data
    // chunk. Without that mark the result is empty.
    const qsizetype at = bytes.indexOf("MThd");
    return at < 0 ? QByteArray() : bytes.mid(at);
}

}  // namespace

bool cueFitsType(const QByteArray& bytes, MediaService::DeviceType type) { return fitsType(bytes, type); }

Mix_Chunk* decodeCue(SdlAudio& audio, const QByteArray& bytes, MediaService::DeviceType type) {
    Mix_Chunk* chunk = audio.decode(bytes);
    if (!chunk)
        return nullptr;
    // The samples are examined and faded as 16-bit values, so with another output format a MIDI
    // chunk keeps its full tail.
    if (type == MediaService::DeviceType::Sequencer && audio.sampleFormatS16()) {
        const int channels = audio.channels();
        auto* samples = reinterpret_cast<qint16*>(chunk->abuf);
        // alen counts bytes and a frame is one 16-bit sample for each channel: 176400 stereo bytes
        // are 176400 / 4 = 44100 frames.
        const qsizetype frames = chunk->alen / (2 * channels);
        const qsizetype keep = midiCueFrames(samples, frames, channels, audio.rate(),
                                             midiDurationSeconds(standardMidi(bytes)));
        // Shortening alen is enough to cut the sound; the buffer stays as allocated and is freed
        // whole later. The fade works on the last frames that are kept, so the cut does not end
        // abruptly.
        if (keep < frames) {
            fadeOutTail(samples, keep, channels, static_cast<qsizetype>(audio.rate()) * MidiFadeMs / 1000);
            chunk->alen = static_cast<Uint32>(keep * 2 * channels);
        }
    }
    return chunk;
}

SdlMediaService::~SdlMediaService() {
    // The channel is given up before its chunk is freed, because the mixer reads the samples
    // straight from the chunk while it plays.
    for (auto& [alias, device] : m_devices) {
        if (m_audio)
            m_audio->releaseChannel(device.channel);
        SdlAudio::freeChunk(device.chunk);
    }
}

const SdlMediaService::Device* SdlMediaService::find(const QString& alias) const {
    const auto it = m_devices.find(alias);
    return it == m_devices.end() ? nullptr : &it->second;
}

void SdlMediaService::close(const QString& alias) {
    const auto it = m_devices.find(alias);
    if (it == m_devices.end())
        return;
    if (m_audio)
        m_audio->releaseChannel(it->second.channel);
    SdlAudio::freeChunk(it->second.chunk);
    m_devices.erase(it);
}

void SdlMediaService::open(const QString& file, DeviceType type, const QString& alias) {
    // The alias is emptied before anything can fail, so after an unreadable, unfitting or
    // undecodable file it holds no device rather than the earlier sound.
    close(alias);
    QFile f(toLocalPath(file));
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = f.readAll();
    if (!fitsType(bytes, type))
        return;
    if (!m_audio)
        m_audio = SdlAudio::acquire();
    if (!m_audio)
        return;
    Mix_Chunk* chunk = decodeCue(*m_audio, bytes, type);
    if (!chunk)
        return;
    // The channel is taken last, so the failures above have none to give back; here just the chunk
    // must be freed.
    const int channel = m_audio->allocateChannel();
    if (channel < 0) {
        SdlAudio::freeChunk(chunk);
        return;
    }
    m_devices[alias] = Device{channel, chunk};
}

void SdlMediaService::play(const QString& alias) {
    if (const Device* d = find(alias); d && m_audio)
        m_audio->play(d->channel, d->chunk);
}

void SdlMediaService::stop(const QString& alias) {
    if (const Device* d = find(alias); d && m_audio)
        m_audio->halt(d->channel);
}

qint64 SdlMediaService::remainingMs(const QString& alias) const {
    // The mixed frames can pass the chunk's length, so the difference is held at 0 or above.
    return isPlaying(alias) ? qMax<qint64>(0, lengthMs(alias) - playedMs(alias)) : 0;
}

bool SdlMediaService::isOpen(const QString& alias) const { return find(alias) != nullptr; }

bool SdlMediaService::isPlaying(const QString& alias) const {
    const Device* d = find(alias);
    return d && m_audio && m_audio->playing(d->channel);
}

qint64 SdlMediaService::lengthMs(const QString& alias) const {
    const Device* d = find(alias);
    return d && m_audio ? SdlAudio::chunkMs(d->chunk, m_audio->rate(), m_audio->channels()) : 0;
}

qint64 SdlMediaService::playedMs(const QString& alias) const {
    const Device* d = find(alias);
    if (!d || !m_audio || m_audio->rate() <= 0)
        return 0;
    // Multiplying first keeps the fraction of a second: 22050 frames at a rate of 44100 give 500
    // ms, where dividing first would give 0.
    return m_audio->mixedFrames(d->channel) * 1000 / m_audio->rate();
}
