// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Work of the start that needs no window, begun on threads of its own so that the UI
// thread finds it done when it gets there:
//   - before the application object exists: the system's font configuration;
//   - once it exists: the built-in panel picture and the window icon's pictures, decoded
//     from their PNGs, and Qt's font database with the fallback faces of the fonts the
//     start measures text in (its first console caption and the options dialog), which
//     the UI thread would otherwise look up itself.
// The caches filled are shared by all threads; nothing of the start's order changes,
// only who fills them first. The threads are started before the sound module's loading
// begins: a thread started while the module's libraries load waits for them.
// Without the threads (ZELMORA_NO_WARMUP, speedswitches.h) nothing is filled ahead: the
// UI thread fills each cache at its first need, and reads the icon's pictures itself.

#include <QIcon>
#include <QImage>
#include <future>
#include <thread>
#include <vector>

class StartWarmup {
public:
    // Before the application object; `threads` false does no work ahead.
    explicit StartWarmup(bool threads = true);
    ~StartWarmup();
    StartWarmup(const StartWarmup&) = delete;
    StartWarmup& operator=(const StartWarmup&) = delete;

    // The work that needs the application object; call right after making it. It first
    // registers the windows' face substitutes, which no thread may look up meanwhile.
    void begin();
    // The windows' and the task bar's icon in all its sizes, made (on the UI thread) from
    // the pictures the warm-up read (waiting for them), or read now without the threads.
    QIcon windowIcon();
    // Waits for all of the warm-up. Called before the application object goes, so that
    // no warm-up thread outlives it.
    void finish();

private:
    std::promise<bool> m_application;  // whether the application object was made
    bool m_threads;
    bool m_begun = false;
    std::thread m_fonts;
    std::thread m_pictures;
    std::vector<QImage> m_iconPictures;  // written by m_pictures, read after joining it
};
