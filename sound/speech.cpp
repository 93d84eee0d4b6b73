#include "speech.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <SDL2/SDL_mixer.h>
#include <vector>

#include "core/settingsfile.h"
#include "espeaksynth.h"
#include "kana.h"
#include "pcm.h"
#include "sdlaudio.h"

VoiceSettings VoiceSettings::bounded() const {
    VoiceSettings v;
    v.rate = qBound(MinRate, rate, MaxRate);
    v.pitch = qBound(MinPitch, pitch, MaxPitch);
    v.volume = qBound(MinVolume, volume, MaxVolume);
    return v;
}

VoiceSettings readVoiceSettings(const QString& path) {
    VoiceSettings v;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return v;
    // The file is a few lines; anything longer is not ours.
    const QByteArray bytes = f.read(4096);
    for (const QByteArray& rawLine : bytes.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArray key = line.left(eq).trimmed();
        bool ok = false;
        const int value = line.mid(eq + 1).trimmed().toInt(&ok);
        if (!ok)
            continue;
        if (key == "rate") v.rate = value;
        else if (key == "pitch") v.pitch = value;
        else if (key == "volume") v.volume = value;
    }
    return v.bounded();
}

bool writeVoiceSettings(const QString& path, const VoiceSettings& settings) {
    const VoiceSettings v = settings.bounded();
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray text =
        QStringLiteral("rate=%1\npitch=%2\nvolume=%3\n").arg(v.rate).arg(v.pitch).arg(v.volume).toUtf8();
    if (f.write(text) != text.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

QString voiceSettingsPath() { return settingsSiblingPath(QStringLiteral(".voice")); }

SpeechConfig programSpeechConfig() {
    return SpeechConfig{defaultDictionaryDir(), userDictionaryPath(), voiceSettingsPath()};
}

std::unique_ptr<JapaneseSpeech> JapaneseSpeech::create(const SpeechConfig& config) {
    std::unique_ptr<JapaneseSpeech> engine(new JapaneseSpeech);
    engine->m_reader = KanaReader::open(config.dictionaryDir, config.userDictionary);
    if (!engine->m_reader)
        return nullptr;
    engine->m_synth = EspeakSynth::acquire();
    if (!engine->m_synth)
        return nullptr;
    engine->m_audio = SdlAudio::acquire();
    if (!engine->m_audio)
        return nullptr;
    engine->m_channel = engine->m_audio->allocateChannel();
    if (engine->m_channel < 0)
        return nullptr;
    engine->m_settingsPath = config.settingsPath;
    engine->setVoice(readVoiceSettings(config.settingsPath));
    return engine;
}

JapaneseSpeech::~JapaneseSpeech() {
    if (m_audio && m_channel >= 0)
        m_audio->releaseChannel(m_channel);  // halts the speech
    freeChunk();
}

void JapaneseSpeech::freeChunk() {
    SdlAudio::freeChunk(m_chunk);
    m_chunk = nullptr;
}

void JapaneseSpeech::speak(const QString& text) {
    m_speakCalledAt = std::chrono::steady_clock::now();
    stop();
    m_status = 0;
    m_lastReading = m_reader->read(text);
    if (m_lastReading.trimmed().isEmpty())
        return;  // nothing to say
    std::vector<qint16> pcm;
    if (!m_synth->synthesize(speechMarkup(m_lastReading), m_voice.rate, m_voice.pitch, pcm)) {
        m_status = -1;
        return;
    }
    if (pcm.empty())
        return;
    m_chunk = m_audio->decode(makeWav(pcm.data(), static_cast<qsizetype>(pcm.size()), m_synth->sampleRate(), 1));
    if (!m_chunk || !m_audio->play(m_channel, m_chunk))
        m_status = -1;
}

void JapaneseSpeech::stop() {
    if (m_audio && m_channel >= 0)
        m_audio->halt(m_channel);
    freeChunk();
}

bool JapaneseSpeech::isSpeaking() const { return m_audio && m_audio->playing(m_channel); }

void JapaneseSpeech::setVoice(const VoiceSettings& settings) {
    m_voice = settings.bounded();
    if (m_audio)
        m_audio->setVolume(m_channel, m_voice.volume * MIX_MAX_VOLUME / VoiceSettings::MaxVolume);
}

std::optional<std::chrono::steady_clock::time_point> JapaneseSpeech::firstSoundAt() const {
    return m_audio ? m_audio->firstSoundAt(m_channel) : std::nullopt;
}

QString JapaneseSpeech::previewText() { return QStringLiteral("次は、市役所前です。お降りの方は、お知らせください。"); }

bool JapaneseSpeech::saveVoice() const { return writeVoiceSettings(m_settingsPath, m_voice); }
