#pragma once
// mdlSndAPI: cue sounds in four slots "S1".."S4".
//
// A slot is a named media device: its alias is the executable's base name followed by the
// slot name ("zelmoraS2"). Each slot holds at most one open sound; a new sound on a slot
// replaces the old one, sounds on different slots overlap.

#include "hostlib/osinfo.h"  // programBaseName
#include <QString>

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
    // Plays the alias's sound from its start; with wait, returns when it has ended.
    virtual void play(const QString& alias, bool wait) = 0;
    virtual void stop(const QString& alias) = 0;
    // Sleeps the calling thread; 0 gives up the rest of its time slice.
    virtual void sleep(int ms) = 0;
};

class SoundPlayer {
public:
    // programName: the executable's base name, the first part of every alias.
    SoundPlayer(MediaService& media, QString programName);

    // Plays a wave ("...WAV") or MIDI ("...MID") file on the slot, synchronously when
    // synchronous is non-zero (then sleeps pause ms). An empty name or a missing file
    // does nothing at all; another ending only closes the slot. Reports nothing.
    void SndPlay(const QString& file, const QString& slot, qint16 synchronous, qint16 pause);

    // Closes "S1", "S2", "S3" and "S4", in that order.
    void SndCloseAll();

    QString alias(const QString& slot) const { return m_programName + slot; }
    MediaService& media() const { return m_media; }

private:
    MediaService& m_media;
    QString m_programName;
};

// The program's player, on the real media service (SDL audio).
SoundPlayer& soundPlayer();

void SndPlay(const QString& file, const QString& slot, qint16 synchronous, qint16 pause);
void SndCloseAll();
