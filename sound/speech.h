#pragma once
// The text-to-speech engine of the announcements.
//
// JapaneseSpeech: MeCab turns the text into kana (kana.h), espeak-ng speaks it
// (espeaksynth.h) and the sound plays on a mixer channel of its own (sdlaudio.h). speak
// returns at once while the speech plays, stop cuts it, status tells whether the last
// speak failed.

#include <QString>
#include <chrono>
#include <memory>
#include <optional>

class KanaReader;
class EspeakSynth;
class SdlAudio;
struct Mix_Chunk;

// Voice settings of the "音声の調節" dialog; they persist in a small text file.
struct VoiceSettings {
    static constexpr int MinRate = 80, MaxRate = 400, DefaultRate = 175;  // words a minute
    static constexpr int MinPitch = 0, MaxPitch = 100, DefaultPitch = 50;
    static constexpr int MinVolume = 0, MaxVolume = 100, DefaultVolume = 100;  // percent

    int rate = DefaultRate;
    int pitch = DefaultPitch;
    int volume = DefaultVolume;

    VoiceSettings bounded() const;
    bool operator==(const VoiceSettings&) const = default;
};

// Voice settings file: UTF-8 lines "rate=175", "pitch=50", "volume=100". Missing or
// unreadable values read as their defaults; out-of-range values are brought into range.
VoiceSettings readVoiceSettings(const QString& path);
// Writes through a temporary file, so a failed write leaves the old file whole.
bool writeVoiceSettings(const QString& path, const VoiceSettings& settings);
// The program's file: beside the settings file (the program's folder when it may be
// written, else the user's configuration folder), the executable's base name + ".voice".
QString voiceSettingsPath();

struct SpeechConfig {
    QString dictionaryDir;   // MeCab IPA dictionary (UTF-8)
    QString userDictionary;  // compiled user dictionary; may be empty
    QString settingsPath;    // voice settings file
};
SpeechConfig programSpeechConfig();

class JapaneseSpeech {
public:
    // The engine, or null when a part cannot start (no dictionary, no voice, no audio).
    static std::unique_ptr<JapaneseSpeech> create(const SpeechConfig& config);
    ~JapaneseSpeech();

    void speak(const QString& text);
    void stop();
    qint32 status() const { return m_status; }

    bool isSpeaking() const;
    // Applies settings at once: the volume to the speech in progress, rate and pitch
    // from the next speech on.
    void setVoice(const VoiceSettings& settings);
    VoiceSettings voice() const { return m_voice; }
    // Writes the voice settings to the engine's settings file; false when that failed.
    bool saveVoice() const;
    QString lastReading() const { return m_lastReading; }

    // When speak was last called and when its first audible sample reached the device.
    std::chrono::steady_clock::time_point speakCalledAt() const { return m_speakCalledAt; }
    std::optional<std::chrono::steady_clock::time_point> firstSoundAt() const;

    static QString previewText();  // spoken by the dialog's "試聴"

private:
    JapaneseSpeech() = default;
    void freeChunk();

    std::unique_ptr<KanaReader> m_reader;
    std::shared_ptr<EspeakSynth> m_synth;
    std::shared_ptr<SdlAudio> m_audio;
    int m_channel = -1;
    Mix_Chunk* m_chunk = nullptr;
    VoiceSettings m_voice;
    QString m_settingsPath;
    qint32 m_status = 0;
    QString m_lastReading;
    std::chrono::steady_clock::time_point m_speakCalledAt;
};
