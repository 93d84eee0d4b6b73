// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Loading the sound module, the first of some candidate files that loads, and making its
// sound. By default on a thread of its own, started at once, so that the module's
// libraries load while the windows are built and the start's first need of them (the
// speech engine) finds them loaded. With that thread off (ZELMORA_NO_SOUND_THREAD,
// speedswitches.h) the module loads on the thread of its first use.

#include <QLibrary>
#include <QStringList>
#include <functional>
#include <memory>
#include <thread>

#include "core/host.h"
#include "soundmodule.h"

enum class SoundLoad { OnItsOwnThread, AtFirstUse };

class SoundLoading {
public:
    // `first`, when given, runs on the loading thread before the module loads. The sound
    // is made on `clock` and `reporter`, which must outlive this.
    SoundLoading(QStringList candidates, std::function<void()> first, SoundLoad where, Clock& clock,
                 Reporter& reporter);
    ~SoundLoading();
    SoundLoading(const SoundLoading&) = delete;
    SoundLoading& operator=(const SoundLoading&) = delete;

    // The loaded sound, loading it or waiting for the loading when that has not finished;
    // null when the module could not be loaded (then there is no sound, and it was said
    // once). Call from one thread only.
    SoundModule* sound();

private:
    void load();

    QStringList m_candidates;
    std::function<void()> m_first;
    Clock& m_clock;
    Reporter& m_reporter;
    bool m_loaded = false;  // load() has run, or runs on m_thread
    QLibrary m_module;      // stays loaded for the whole run
    std::unique_ptr<SoundModule> m_sound;
    std::thread m_thread;  // joined at the first use
};
