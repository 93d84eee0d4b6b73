// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The sound player: cue sounds in four slots "S1".."S4".
//
// A slot is a named media device: its alias is the executable's base name followed by the
// slot name ("zelmoraS2"). Each slot holds at most one open sound; a new sound on a slot
// replaces the old one, sounds on different slots overlap. A synchronous sound is waited
// for through the clock's continuations, never by blocking the caller.

#include <QString>
#include <functional>
#include <map>

#include "core/host.h"

// The media service that holds open sound devices under their aliases.
class MediaService {
public:
    enum class DeviceType { WaveAudio, Sequencer };

    virtual ~MediaService() = default;
    // Stops and frees what the alias holds; nothing when it holds nothing.
    virtual void close(const QString& alias) = 0;
    // Opens the file as a device of the type under the alias; a file the service cannot
    // open leaves the alias without a device.
    virtual void open(const QString& file, DeviceType type, const QString& alias) = 0;
    // Plays the alias's sound from its start and returns at once.
    virtual void play(const QString& alias) = 0;
    virtual void stop(const QString& alias) = 0;
    // Whether the alias's sound is still being played out, and about how long it has to go.
    virtual bool isPlaying(const QString& alias) const = 0;
    virtual qint64 remainingMs(const QString& alias) const = 0;
};

class SoundPlayer {
public:
    // programName: the executable's base name, the first part of every alias.
    SoundPlayer(MediaService& media, Clock& clock, QString programName);

    // Plays a wave ("...WAV") or MIDI ("...MID") file on the slot. Asynchronous: `done`
    // runs before this returns. Synchronous: `done` runs once the sound has ended (or was
    // cut off by another sound on the slot) and `pauseMs` more have passed. An empty name
    // or a missing file does nothing at all and another ending only closes the slot; both
    // count as ended at once. Reports nothing.
    void SndPlay(const QString& file, const QString& slot, bool synchronous, int pauseMs, std::function<void()> done);

    // Closes "S1", "S2", "S3" and "S4", in that order.
    void SndCloseAll();

    QString alias(const QString& slot) const { return m_programName + slot; }
    MediaService& media() const { return m_media; }

private:
    void close(const QString& name);
    void waitForEnd(const QString& name, quint64 generation, qint64 deadlineMs, int pauseMs,
                    std::function<void()> done);

    MediaService& m_media;
    Clock& m_clock;
    QString m_programName;
    std::map<QString, quint64> m_generation;  // bumped whenever a slot's sound is replaced
    Lifetime m_life;
};
