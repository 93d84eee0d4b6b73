// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Fixtures shared by the sound tests: generated sound files and recording fakes.

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QtTest>
#include <cmath>
#include <map>
#include <numbers>
#include <vector>

#include "sound/pcm.h"
#include "sound/sndapi.h"
#include "sound/speech.h"
#include "tests/stub/stubhost.h"

namespace fixtures {

// A sine tone of the given length as a 16-bit mono wave file image.
inline QByteArray toneWav(int ms, int rate = 22050, double hz = 440.0) {
    std::vector<qint16> s(static_cast<size_t>(qint64(rate) * ms / 1000));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<qint16>(12000 * std::sin(2 * std::numbers::pi * hz * double(i) / rate));
    return makeWav(s.data(), static_cast<qsizetype>(s.size()), rate, 1);
}

inline QByteArray varLen(quint32 n) {
    QByteArray out(1, char(n & 0x7F));
    while (n >>= 7)
        out.prepend(char((n & 0x7F) | 0x80));
    return out;
}

inline QByteArray be(quint32 v, int bytes) {
    QByteArray out;
    for (int i = bytes - 1; i >= 0; --i)
        out += char((v >> (8 * i)) & 0xFF);
    return out;
}

inline QByteArray midiTrack(const QByteArray& events) { return "MTrk" + be(quint32(events.size()), 4) + events; }

inline QByteArray midiHeader(int format, int tracks, int division) {
    return "MThd" + be(6, 4) + be(quint32(format), 2) + be(quint32(tracks), 2) + be(quint32(division), 2);
}

// Notes played one after another, each `ticks` long, at the tempo (µs a quarter note),
// 480 ticks a quarter note, ending with the end-of-track marker.
inline QByteArray melody(const QList<int>& notes, int ticks, quint32 tempo = 500000, int program = 0) {
    QByteArray ev = varLen(0) + QByteArray("\xFF\x51\x03", 3) + be(tempo, 3);
    ev += varLen(0) + char(0xC0) + char(program);
    for (int n : notes)
        ev += varLen(0) + char(0x90) + char(n) + char(100) + varLen(quint32(ticks)) + char(0x80) + char(n) + char(0);
    ev += varLen(0) + QByteArray("\xFF\x2F\x00", 3);
    return midiHeader(0, 1, 480) + midiTrack(ev);
}

inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Records the media commands in the media service's own words. With `playsOnly` it keeps
// just "play <file name> <alias>". With a clock, a sound that was started plays for
// `lengthMs` of that clock's time.
class RecordingMedia : public MediaService {
public:
    explicit RecordingMedia(QStringList& log, bool playsOnly = false, const Clock* clock = nullptr, int lengthMs = 200)
        : m_log(log), m_playsOnly(playsOnly), m_clock(clock), m_lengthMs(lengthMs) {}

    void close(const QString& alias) override {
        m_open.erase(alias);
        m_started.erase(alias);
        if (!m_playsOnly)
            m_log << QStringLiteral("close ") + alias;
    }
    void open(const QString& file, DeviceType type, const QString& alias) override {
        m_open[alias] = QFileInfo(file).fileName();
        if (!m_playsOnly)
            m_log << QStringLiteral("open \"%1\" type %2 alias %3 wait")
                         .arg(QFileInfo(file).fileName(),
                              type == DeviceType::WaveAudio ? QStringLiteral("waveaudio") : QStringLiteral("sequencer"),
                              alias);
    }
    void play(const QString& alias) override {
        if (m_clock)
            m_started[alias] = m_clock->now();
        if (m_playsOnly)
            m_log << QStringLiteral("play %1 %2").arg(m_open[alias], alias);
        else
            m_log << QStringLiteral("play %1 from 0").arg(alias);
    }
    void stop(const QString& alias) override {
        m_started.erase(alias);
        if (!m_playsOnly)
            m_log << QStringLiteral("stop ") + alias;
    }
    bool isPlaying(const QString& alias) const override { return remainingMs(alias) > 0; }
    qint64 remainingMs(const QString& alias) const override {
        const auto it = m_started.find(alias);
        if (!m_clock || it == m_started.end())
            return 0;
        return qMax<qint64>(0, m_lengthMs - it->second.msecsTo(m_clock->now()));
    }

private:
    QStringList& m_log;
    bool m_playsOnly;
    const Clock* m_clock;
    int m_lengthMs;
    std::map<QString, QString> m_open;
    std::map<QString, QDateTime> m_started;
};

}  // namespace fixtures
