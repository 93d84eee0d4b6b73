// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The text-to-speech engine of the announcements.
//
// JapaneseSpeech: MeCab turns the text into kana (kana.h), espeak-ng speaks it
// (espeaksynth.h) and the sound plays on a mixer channel of its own (sdlaudio.h). speak
// returns at once while the speech plays, stop cuts it, status tells whether the last
// speak failed.

#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <memory>
#include <optional>

class KanaReader;
class EspeakSynth;
class SdlAudio;
class SdlThread;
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

// Voice settings file: UTF-8 lines "rate=175", "pitch=50", "volume=100" for the Japanese
// voice, and "en.rate=…", "en.pitch=…", "en.volume=…" for the English one (written only
// when off their defaults, so a file without English settings stays as it was). Missing
// or unreadable values read as their defaults; out-of-range values are brought into range.
// A symbolic link is followed only to a voice settings file (else the defaults are read,
// and nothing is written through it).
VoiceSettings readVoiceSettings(const QString& path);
VoiceSettings readEnglishVoiceSettings(const QString& path);
// Writes through a temporary file, so a failed write leaves the old file whole.
bool writeVoiceSettings(const QString& path, const VoiceSettings& settings,
                        const VoiceSettings& english = VoiceSettings{});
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

    // Reads the text and returns; the speech is synthesised and played on the engine's
    // own thread, piece by piece. A non-empty English text follows it in the English
    // voice, as part of the same speech (stop ends both).
    void speak(const QString& text, const QString& english = {});
    // Ends the speech in progress at once (and whatever of it is not yet synthesised).
    void stop();
    // -1 when a piece of the last speech could not be synthesised or played.
    qint32 status() const { return m_status; }

    bool isSpeaking() const;
    // Applies settings at once: the volume to the speech in progress, rate and pitch
    // from the next speech on.
    void setVoice(const VoiceSettings& settings);
    VoiceSettings voice() const {
        const std::lock_guard lock(m_mutex);
        return m_voice;
    }
    // The English voice's settings, applied from its next piece on.
    void setEnglishVoice(const VoiceSettings& settings);
    VoiceSettings englishVoice() const {
        const std::lock_guard lock(m_mutex);
        return m_voiceEn;
    }
    // Writes the voice settings to the engine's settings file; false when that failed.
    bool saveVoice() const;
    QString lastReading() const { return m_lastReading; }

    // When speak was last called and when its first audible sample reached the device.
    std::chrono::steady_clock::time_point speakCalledAt() const { return m_speakCalledAt; }
    std::optional<std::chrono::steady_clock::time_point> firstSoundAt() const;

    static QString previewText();  // spoken by the dialog's "試聴"
    static QString englishPreviewText();

    // A reading cut into the pieces that are synthesised one after another.
    static QStringList pieces(const QString& reading);
    // English text cut after its sentences, or at the last blank before the limit.
    static QStringList englishPieces(const QString& text);
    static constexpr int MinPieceChars = 12;
    static constexpr int MaxPieceChars = 80;

private:
    JapaneseSpeech() = default;
    void freeChunk();
    void work();  // the worker thread: synthesises and plays the pieces of each speech
    bool ensureAudio();  // on the worker: the output and a channel of its own

    std::unique_ptr<KanaReader> m_reader;
    std::shared_ptr<EspeakSynth> m_synth;
    // The output, opened by the worker with the first speech; m_audio is published only
    // once m_channel holds the channel, so other threads read both through it.
    std::shared_ptr<SdlAudio> m_audioHold;
    std::atomic<SdlAudio*> m_audio{nullptr};
    int m_channel = -1;
    Mix_Chunk* m_chunk = nullptr;  // the piece on the channel, guarded by m_playMutex
    // One piece of a speech: its text and whether the English voice speaks it.
    struct Piece {
        QString text;
        bool english = false;
    };
    VoiceSettings m_voice;
    VoiceSettings m_voiceEn;
    QString m_settingsPath;
    std::atomic<qint32> m_status{0};

    mutable std::mutex m_mutex;  // m_job, m_jobGeneration, m_working, m_quit, m_voice
    std::mutex m_playMutex;      // starting or stopping a piece on the channel
    std::condition_variable m_wake;
    QList<Piece> m_job;          // pieces not yet taken by the worker
    quint64 m_jobGeneration = 0;
    std::atomic<quint64> m_generation{0};  // bumped by every stop: older pieces are dropped
    std::atomic<quint64> m_soundGeneration{~quint64(0)};  // the speech whose first piece plays
    bool m_working = false;
    bool m_quit = false;
    std::unique_ptr<SdlThread> m_worker;
    QString m_lastReading;
    std::chrono::steady_clock::time_point m_speakCalledAt;
};
