// SPDX-License-Identifier: GPL-3.0-or-later
#include "speech.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <SDL2/SDL_mixer.h>
#include <vector>

#include "core/linkedfile.h"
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

namespace {

// A few lines of "key=value" with our keys; a link is followed only to such a file.
bool readsAsVoice(const QByteArray& bytes) {
    // A voice file is short text, so a larger file or one with a NUL byte is refused before any
    // line is looked at.
    if (bytes.size() > 4096 || bytes.contains('\0'))
        return false;
    for (const QByteArray& line : bytes.split('\n')) {
        if (!line.contains('='))
            continue;
        QByteArray key = line.left(line.indexOf('=')).trimmed();
        if (key.startsWith("en."))
            key = key.mid(3);
        // One known key, with or without "en.", is enough; its value is not checked. An empty file
        // does not pass.
        if (key == "rate" || key == "pitch" || key == "volume")
            return true;
    }
    return false;
}

QString voiceLinkProblem(const QString& path) {
    return linkedFileProblem(path, QStringLiteral("音声の設定のファイル"), readsAsVoice);
}

// The settings of one voice: the keys with the prefix ("" Japanese, "en." English).
VoiceSettings readVoice(const QString& path, const QByteArray& prefix) {
    VoiceSettings v;
    // A refused link or an unreadable file gives the default settings, so callers get usable
    // values without an error to handle.
    if (!voiceLinkProblem(path).isEmpty())
        return v;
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
        // The whole key must match, so a read with the empty prefix passes over "en.rate=120". A
        // value that is no number was skipped above and leaves the field as it was; of repeated
        // keys the last one counts.
        if (key == prefix + "rate") v.rate = value;
        else if (key == prefix + "pitch") v.pitch = value;
        else if (key == prefix + "volume") v.volume = value;
    }
    return v.bounded();
}

QString voiceLines(const VoiceSettings& v, const QString& prefix) {
    // Each arg() fills the lowest-numbered marker left, so the prefix, given last, goes into all
    // three %4 places.
    return QStringLiteral("%4rate=%1\n%4pitch=%2\n%4volume=%3\n").arg(v.rate).arg(v.pitch).arg(v.volume).arg(prefix);
}

}  // namespace

VoiceSettings readVoiceSettings(const QString& path) { return readVoice(path, ""); }

VoiceSettings readEnglishVoiceSettings(const QString& path) { return readVoice(path, "en."); }

bool writeVoiceSettings(const QString& path, const VoiceSettings& settings, const VoiceSettings& english) {
    const VoiceSettings v = settings.bounded();
    const VoiceSettings en = english.bounded();
    if (!voiceLinkProblem(path).isEmpty())
        return false;
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QString lines = voiceLines(v, QString());
    // English settings equal to the defaults are left out; reading a file without "en." keys gives
    // those same defaults back.
    if (en != VoiceSettings{})
        lines += voiceLines(en, QStringLiteral("en."));
    const QByteArray text = lines.toUtf8();
    if (f.write(text) != text.size()) {
        // QSaveFile writes to a temporary file and replaces the target in commit(), so a failed
        // write leaves the earlier settings in place.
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
    // The audio output opens with the first speech, on the engine's thread: opening it
    // probes the sound cards, which takes longer than the rest of the start together.
    engine->m_settingsPath = config.settingsPath;
    engine->setVoice(readVoiceSettings(config.settingsPath));
    engine->setEnglishVoice(readEnglishVoiceSettings(config.settingsPath));
    // The worker starts last, when the reader, synthesiser and voices it uses are set. It may hold
    // a plain pointer because the destructor joins it before the members go.
    engine->m_worker = std::make_unique<SdlThread>([e = engine.get()] { e->work(); });
    return engine;
}

JapaneseSpeech::~JapaneseSpeech() {
    {
        const std::lock_guard lock(m_mutex);
        // The flag is set under the mutex the worker waits with, so the wake-up cannot be missed.
        // The raised generation makes a running job stop at its next check instead of playing to
        // the end.
        m_quit = true;
        ++m_generation;
    }
    m_wake.notify_all();
    m_worker.reset();  // joins
    if (m_audioHold && m_channel >= 0)
        m_audioHold->releaseChannel(m_channel);  // halts the speech
    freeChunk();
}

bool JapaneseSpeech::ensureAudio() {
    if (m_audio.load())
        return true;
    std::shared_ptr<SdlAudio> audio = SdlAudio::acquire();
    if (!audio)
        return false;
    const int channel = audio->allocateChannel();
    if (channel < 0)
        return false;
    // The channel and the holder are set before the pointer is published in m_audio: other threads
    // take a non-null m_audio to mean that m_channel is valid.
    m_channel = channel;
    m_audioHold = audio;
    m_audio.store(audio.get());
    setVoice(voice());  // the volume, now that there is a channel
    return true;
}

void JapaneseSpeech::freeChunk() {
    SdlAudio::freeChunk(m_chunk);
    // Clearing the pointer keeps the next call from freeing the same chunk again. Callers hold
    // m_playMutex, or have joined the worker.
    m_chunk = nullptr;
}

QStringList JapaneseSpeech::pieces(const QString& reading) {
    // Cut after sentence and clause marks once a piece is long enough to sound natural; a
    // run without any mark is cut hard at the limit.
    QStringList cut;
    QString current;
    for (const QChar c : reading) {
        current += c;
        const bool mark = QStringLiteral("。、！？!?,.　 ").contains(c);
        // A mark before MinPieceChars does not cut, so short clauses are joined to what follows
        // them.
        if ((mark && current.size() >= MinPieceChars) || current.size() >= MaxPieceChars) {
            cut << current;
            current.clear();
        }
    }
    if (!current.trimmed().isEmpty())
        cut << current;
    return cut;
}

QStringList JapaneseSpeech::englishPieces(const QString& text) {
    QStringList cut;
    QString current;
    for (const QChar c : text) {
        current += c;
        if (QStringLiteral(".!?").contains(c) && current.trimmed().size() >= MinPieceChars) {
            cut << current.trimmed();
            current.clear();
        } else if (current.size() >= MaxPieceChars) {
            // At the limit the cut goes back to the last blank: "the next st" gives "the next" and
            // carries " st" on. The carried text begins with that blank, so a blank at index 0
            // does not count; cutting there would take nothing off, and the whole run is cut
            // instead.
            const qsizetype blank = current.lastIndexOf(QLatin1Char(' '));
            const qsizetype at = blank > 0 ? blank : current.size();
            cut << current.left(at).trimmed();
            current = current.mid(at);
        }
    }
    if (!current.trimmed().isEmpty())
        cut << current.trimmed();
    cut.removeAll(QString());
    return cut;
}

void JapaneseSpeech::speak(const QString& text, const QString& english) {
    m_speakCalledAt = std::chrono::steady_clock::now();
    // This raises the generation and drops the earlier job, so speaking an empty text still
    // silences what was playing.
    stop();
    m_status = 0;
    // The reading is quick and known at once; synthesis and playing happen on the worker,
    // one bounded piece at a time, so a long text neither blocks the caller nor holds
    // more than a piece of sound, and stop() ends it between two pieces.
    m_lastReading = m_reader->read(text);
    QList<Piece> job;
    for (const QString& p : pieces(m_lastReading))
        job.append({p, false});
    for (const QString& p : englishPieces(english))
        job.append({p, true});
    if (job.isEmpty())
        return;  // nothing to say
    {
        const std::lock_guard lock(m_mutex);
        m_job = std::move(job);
        // The job carries the generation it was posted under; any later stop() makes the two
        // differ. m_working is set along with it, so isSpeaking() is true before the worker has
        // woken.
        m_jobGeneration = m_generation;
        m_working = true;
    }
    m_wake.notify_all();
}

void JapaneseSpeech::work() {
    while (true) {
        QList<Piece> job;
        quint64 generation = 0;
        VoiceSettings voice, voiceEn;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_quit || !m_job.isEmpty(); });
            if (m_quit)
                return;
            // Job, generation and voices are copied under one lock and belong together. A rate or
            // pitch changed during the speech is heard from the next job on.
            job.swap(m_job);
            generation = m_jobGeneration;
            voice = m_voice;
            voiceEn = m_voiceEn;
        }
        if (!ensureAudio()) {
            m_status = -1;
            // With the job emptied the loop below is not entered, so the null audio pointer is not
            // used, and m_working is still cleared at the end.
            job.clear();
        }
        SdlAudio* const audio = m_audio.load();
        bool first = true;
        for (const Piece& piece : job) {
            if (generation != m_generation.load())
                break;
            const VoiceSettings& v = piece.english ? voiceEn : voice;
            const QString markup = piece.english ? englishSpeechMarkup(piece.text) : speechMarkup(piece.text);
            std::vector<qint16> pcm;
            if (!m_synth->synthesize(markup, v.rate, v.pitch, pcm)) {
                m_status = -1;
                break;
            }
            // A silent piece leaves first as it is, so the first piece with sound still starts the
            // channel's time and frame count afresh.
            if (pcm.empty())
                continue;
            // The next piece is synthesised and decoded while the one before still plays, which
            // keeps the gap between them short.
            Mix_Chunk* chunk =
                audio->decode(makeWav(pcm.data(), static_cast<qsizetype>(pcm.size()), m_synth->sampleRate(), 1));
            if (!chunk) {
                m_status = -1;
                break;
            }
            // The piece before plays out first; a stop meanwhile ends the wait.
            while (audio->playing(m_channel) && generation == m_generation.load())
                audio->waitUntilDone(m_channel, 20);
            // stop() raises the generation before it takes this mutex. Either the check below sees
            // the change, or the piece starts first and stop() then halts it; without the lock a
            // piece could start after stop() had returned.
            const std::lock_guard play(m_playMutex);
            if (generation != m_generation.load()) {
                SdlAudio::freeChunk(chunk);
                break;
            }
            // The piece before has played out by now, so its samples are no longer read and can be
            // freed.
            freeChunk();
            m_chunk = chunk;
            // The two voices share the channel: each piece plays at its own voice's volume.
            if (voiceEn.volume != voice.volume)
                audio->setVolume(m_channel, v.volume * MIX_MAX_VOLUME / VoiceSettings::MaxVolume);
            if (!audio->play(m_channel, m_chunk, !first)) {
                m_status = -1;
                break;
            }
            // Recorded once the sound has started, so firstSoundAt() gives nothing while this
            // speech is still being prepared.
            if (first)
                m_soundGeneration = generation;
            first = false;
        }
        {
            const std::lock_guard lock(m_mutex);
            // A speak() during the loop has posted a new job and set m_working for it; clearing
            // the flag then would report silence too early.
            if (m_job.isEmpty())
                m_working = false;
        }
    }
}

void JapaneseSpeech::stop() {
    {
        const std::lock_guard lock(m_mutex);
        ++m_generation;
        m_job.clear();
        m_working = false;
    }
    // m_mutex is released before this one is taken, so the two are not held together here. The
    // halt comes before the free because the mixer may still be reading the chunk.
    const std::lock_guard play(m_playMutex);
    if (SdlAudio* audio = m_audio.load())
        audio->halt(m_channel);
    freeChunk();
}

bool JapaneseSpeech::isSpeaking() const {
    {
        const std::lock_guard lock(m_mutex);
        // This covers the time before the first sound and the gaps between pieces; once the last
        // piece has started, the channel itself tells.
        if (m_working)
            return true;
    }
    SdlAudio* audio = m_audio.load();
    return audio && audio->playing(m_channel);
}

void JapaneseSpeech::setVoice(const VoiceSettings& settings) {
    const std::lock_guard lock(m_mutex);
    m_voice = settings.bounded();
    // The volume reaches a sound already playing. Before the first speech there is no channel yet,
    // and ensureAudio() calls this again once there is one.
    if (SdlAudio* audio = m_audio.load())
        audio->setVolume(m_channel, m_voice.volume * MIX_MAX_VOLUME / VoiceSettings::MaxVolume);
}

void JapaneseSpeech::setEnglishVoice(const VoiceSettings& settings) {
    const std::lock_guard lock(m_mutex);
    // No channel is touched here: work() copies the English voice with its next job and sets the
    // volume piece by piece where the two voices differ.
    m_voiceEn = settings.bounded();
}

std::optional<std::chrono::steady_clock::time_point> JapaneseSpeech::firstSoundAt() const {
    // Only the current speech's sound counts, not what an earlier one left on the channel.
    SdlAudio* audio = m_audio.load();
    // After a stop() raises the generation from 4 to 5, the sound recorded under 4 no longer
    // counts, until a piece of the new speech starts.
    if (!audio || m_soundGeneration.load() != m_generation.load())
        return std::nullopt;
    return audio->firstSoundAt(m_channel);
}

QString JapaneseSpeech::previewText() { return QStringLiteral("次は、市役所前です。お降りの方は、お知らせください。"); }

QString JapaneseSpeech::englishPreviewText() { return QStringLiteral("The next stop is Shiyakusho-mae."); }

bool JapaneseSpeech::saveVoice() const { return writeVoiceSettings(m_settingsPath, voice(), englishVoice()); }
