// SPDX-License-Identifier: GPL-3.0-or-later
#include "sndapi.h"

#include <QFileInfo>

#include "core/paths.h"

namespace {
// Safety margin on a synchronous wait beyond the sound's own length.
constexpr qint64 WaitMarginMs = 3000;
// Longest single wait between two looks at a playing sound.
constexpr qint64 PollMs = 250;
}  // namespace

SoundPlayer::SoundPlayer(MediaService& media, Clock& clock, QString programName)
    : m_media(media), m_clock(clock), m_programName(std::move(programName)) {}

void SoundPlayer::close(const QString& name) {
    // The new number tells a waitForEnd still pending for this alias that its sound is gone, even
    // if another one is already playing there.
    ++m_generation[name];
    m_media.close(name);
}

void SoundPlayer::SndPlay(const QString& file, const QString& slot, bool synchronous, int pauseMs,
                          std::function<void()> done) {
    const auto finishNow = [&done] {
        if (done)
            done();
    };
    if (file.isEmpty() || !QFileInfo(toLocalPath(file)).isFile())
        return finishNow();
    const QString name = alias(slot);
    close(name);
    // The last three characters decide, in either case and without asking for a dot: "bell.wav"
    // gives "WAV". The slot is already closed by now, so an unknown ending leaves it empty.
    const QString ending = file.right(3).toUpper().trimmed();
    MediaService::DeviceType type;
    if (ending == QLatin1String("WAV"))
        type = MediaService::DeviceType::WaveAudio;
    else if (ending == QLatin1String("MID"))
        type = MediaService::DeviceType::Sequencer;
    else
        return finishNow();
    m_media.open(file, type, name);
    if (!synchronous) {
        m_media.stop(name);
        m_media.play(name);
        return finishNow();
    }
    m_media.play(name);
    // A sound with 2000 ms to go gets a deadline 5000 ms from now, so a device that keeps
    // reporting that it plays cannot hold back done for ever.
    const qint64 deadline = m_clock.now().toMSecsSinceEpoch() + m_media.remainingMs(name) + WaitMarginMs;
    waitForEnd(name, m_generation[name], deadline, qMax(pauseMs, 0), std::move(done));
}

void SoundPlayer::waitForEnd(const QString& name, quint64 generation, qint64 deadlineMs, int pauseMs,
                             std::function<void()> done) {
    const bool replaced = m_generation[name] != generation;
    if (replaced || !m_media.isPlaying(name) || m_clock.now().toMSecsSinceEpoch() >= deadlineMs) {
        if (pauseMs > 0 && done)
            m_clock.after(pauseMs, std::move(done));
        else if (done)
            done();
        return;
    }
    // 900 ms left waits 250, 120 left waits 120, and 0 left while still playing waits 1, so the
    // checks go on without a zero delay.
    const qint64 wait = qBound<qint64>(1, m_media.remainingMs(name), PollMs);
    m_clock.after(static_cast<int>(wait), m_life.guard([this, name, generation, deadlineMs, pauseMs, done] {
        waitForEnd(name, generation, deadlineMs, pauseMs, done);
    }));
}

void SoundPlayer::SndCloseAll() {
    // Closing raises each slot's generation, so a synchronous wait on it ends at its next look and
    // still runs its done.
    for (const char* slot : {"S1", "S2", "S3", "S4"})
        close(alias(QLatin1String(slot)));
}
