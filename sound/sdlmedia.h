// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The media service on SDL2_mixer: each alias is a device with a mixer channel of its own.
// Wave files play as they are; MIDI files are rendered into a sound through FluidSynth
// (SDL2_mixer's MIDI decoder with the system's General MIDI soundfont) and cut where the
// music ends, so that the synthesiser's release tail does not hold up a synchronous cue.

#include <QByteArray>
#include <QString>
#include <map>
#include <memory>

#include "sndapi.h"

class SdlAudio;
struct Mix_Chunk;

// Whether a file image is of the kind the device type plays (RIFF wave, or MIDI).
bool cueFitsType(const QByteArray& bytes, MediaService::DeviceType type);
// A cue file image decoded into a chunk in the output's format, a MIDI file's release
// tail cut; null when it cannot be decoded. Free it with SdlAudio::freeChunk.
Mix_Chunk* decodeCue(SdlAudio& audio, const QByteArray& bytes, MediaService::DeviceType type);

class SdlMediaService : public MediaService {
public:
    SdlMediaService() = default;
    ~SdlMediaService() override;

    void close(const QString& alias) override;
    void open(const QString& file, DeviceType type, const QString& alias) override;
    void play(const QString& alias) override;
    void stop(const QString& alias) override;
    bool isPlaying(const QString& alias) const override;
    qint64 remainingMs(const QString& alias) const override;

    // State of a device, as the output really plays it.
    bool isOpen(const QString& alias) const;
    qint64 lengthMs(const QString& alias) const;  // of the open sound
    qint64 playedMs(const QString& alias) const;  // mixed since the last play started

private:
    struct Device {
        int channel = -1;
        Mix_Chunk* chunk = nullptr;
    };
    const Device* find(const QString& alias) const;

    std::shared_ptr<SdlAudio> m_audio;  // taken at the first open, kept until destruction
    std::map<QString, Device> m_devices;
};
