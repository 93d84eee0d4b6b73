// SPDX-License-Identifier: GPL-3.0-or-later
#include "soundloading.h"

#include <QFileInfo>
#include <cstdio>

// Loads the sound module from the first candidate that opens, on a thread started here or at the
// first call of sound(). Either way load() runs the given function first, then tries the paths and
// creates the sound object. sound() and the destructor join the thread before touching the result,
// so m_sound needs no lock.
SoundLoading::SoundLoading(QStringList candidates, std::function<void()> first, SoundLoad where, Clock& clock,
                           Reporter& reporter)
    : m_candidates(std::move(candidates)), m_first(std::move(first)), m_clock(clock), m_reporter(reporter) {
    if (where == SoundLoad::OnItsOwnThread) {
        // Set before the thread starts, so that sound() only joins it and does not load again.
        m_loaded = true;
        m_thread = std::thread([this] { load(); });
    }
}

SoundLoading::~SoundLoading() {
    if (m_thread.joinable())
        m_thread.join();
    m_sound.reset();  // before the clock and the reporter it uses
}

SoundModule* SoundLoading::sound() {
    if (m_thread.joinable())
        m_thread.join();
    if (!m_loaded) {
        // Marked even if loading fails: later calls return null without another try.
        m_loaded = true;
        load();
    }
    return m_sound.get();
}

void SoundLoading::load() {
    if (m_first)
        m_first();
    QString error;
    for (const QString& path : m_candidates) {
        m_module.setFileName(path);
        if (m_module.load())
            break;
        if (error.isEmpty() || QFileInfo::exists(path))
            error = m_module.errorString();  // the first one found says why best
    }
    const auto create = m_module.isLoaded()
                            ? reinterpret_cast<CreateSoundModule>(m_module.resolve(kCreateSoundModule))
                            : nullptr;
    if (create)
        m_sound.reset(create(m_clock, m_reporter));
    else
        std::fprintf(stderr, "zelmora: 音声モジュールを読み込めません。音を出さずに動きます: %s\n",
                     qPrintable(m_module.isLoaded() ? m_module.errorString() : error));
}
