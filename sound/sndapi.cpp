#include "sndapi.h"

#include <QFileInfo>

#include "core/paths.h"
#include "sdlmedia.h"

SoundPlayer::SoundPlayer(MediaService& media, QString programName)
    : m_media(media), m_programName(std::move(programName)) {}

void SoundPlayer::SndPlay(const QString& file, const QString& slot, qint16 synchronous, qint16 pause) {
    if (file.isEmpty() || !QFileInfo(toLocalPath(file)).isFile())
        return;
    const QString name = alias(slot);
    m_media.close(name);
    const QString ending = file.right(3).toUpper().trimmed();
    MediaService::DeviceType type;
    if (ending == QLatin1String("WAV"))
        type = MediaService::DeviceType::WaveAudio;
    else if (ending == QLatin1String("MID"))
        type = MediaService::DeviceType::Sequencer;
    else
        return;
    m_media.open(file, type, name);
    if (synchronous != 0) {
        m_media.play(name, true);
        m_media.sleep(qMax<int>(pause, 0));
    } else {
        m_media.stop(name);
        m_media.play(name, false);
        m_media.sleep(0);
    }
}

void SoundPlayer::SndCloseAll() {
    for (const char* slot : {"S1", "S2", "S3", "S4"})
        m_media.close(alias(QLatin1String(slot)));
}

SoundPlayer& soundPlayer() {
    static SdlMediaService media;
    static SoundPlayer player(media, programBaseName());
    return player;
}

void SndPlay(const QString& file, const QString& slot, qint16 synchronous, qint16 pause) {
    soundPlayer().SndPlay(file, slot, synchronous, pause);
}

void SndCloseAll() { soundPlayer().SndCloseAll(); }
