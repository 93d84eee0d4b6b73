// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The audio output device (SDL2 + SDL2_mixer), shared by the cue sounds and the speech.
//
// Each user takes mixer channels of its own; a channel plays one chunk at a time. With no
// sound device (as on a build server) the device falls back to SDL's "dummy" driver, which
// consumes audio in real time, so playing and waiting behave exactly as with a card.

#include <QByteArray>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

struct Mix_Chunk;

// A thread that SDL starts: SDL frees what it keeps for each thread (its error text and
// thread-local data) when such a thread ends, but keeps it for the whole run for a thread
// it did not start. Threads that call SDL are made this way. Destruction joins.
class SdlThread {
public:
    enum class IfNoThread { RunHere, Skip };
    explicit SdlThread(std::function<void()> body, IfNoThread ifNoThread = IfNoThread::RunHere);
    ~SdlThread();
    SdlThread(const SdlThread&) = delete;
    SdlThread& operator=(const SdlThread&) = delete;

private:
    std::function<void()> m_body;
    struct SDL_Thread* m_thread = nullptr;
};

class SdlAudio {
public:
    // The shared device, opened on first use; null when not even the dummy driver opens.
    // The device closes when the last holder lets go.
    static std::shared_ptr<SdlAudio> acquire();

    // Opens the shared device on a thread of its own and holds it while it lives, so that
    // the first user does not wait for the sound cards to be probed.
    class Opener {
    public:
        Opener();
        ~Opener();

    private:
        std::shared_ptr<SdlAudio> m_audio;
        SdlThread m_thread;
    };
    ~SdlAudio();
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    int rate() const { return m_rate; }
    int channels() const { return m_channels; }  // interleaved channels of the device
    bool sampleFormatS16() const { return m_s16; }
    const char* driverName() const;

    // A mixer channel for the caller alone; -1 when all are taken.
    int allocateChannel();
    void releaseChannel(int channel);

    // Decodes a wave or MIDI file image into a chunk in the device's format; null when it
    // cannot be decoded. Free it with freeChunk after halting its channel.
    Mix_Chunk* decode(const QByteArray& file);
    static void freeChunk(Mix_Chunk* chunk);
    static qint64 chunkMs(const Mix_Chunk* chunk, int rate, int channels);

    // Starts the chunk on the channel from its beginning, replacing what played there.
    // A continuation (the next piece of one speech) keeps the channel's first-sound time
    // and frame count running.
    bool play(int channel, Mix_Chunk* chunk, bool continuation = false);
    void halt(int channel);
    bool playing(int channel) const;
    // Blocks until the channel's sound has ended; false when timeoutMs passed first.
    bool waitUntilDone(int channel, int timeoutMs);
    void setVolume(int channel, int volume);  // 0..128
    int volume(int channel) const;            // as the mixer has it when open

    // Progress of the channel's current sound as the mixer consumed it: frames mixed since
    // it started, and when the first non-silent sample was mixed.
    qint64 mixedFrames(int channel) const;
    std::optional<std::chrono::steady_clock::time_point> firstSoundAt(int channel) const;

    static constexpr int MaxChannels = 16;

    // The output closes after this long without a sound playing or being decoded (5 s
    // unless set), and opens again at the next use.
    static void setIdleCloseMs(int ms);
    bool isMixerOpen() const;

private:
    SdlAudio() = default;
    bool open();
    void setUpMixer();
    bool ensureMixerOpen();  // under the device lock
    void used();
    void closeWhenIdle();

    int m_rate = 0;
    int m_channels = 0;
    quint16 m_format = 0;
    bool m_s16 = false;
    std::mutex m_channelsMutex;  // channels are taken from the UI thread and the speech's
    bool m_inUse[MaxChannels] = {};
    int m_volume[MaxChannels] = {};  // guarded by the device lock
    bool m_mixerOpen = false;        // guarded by the device lock

    std::mutex m_idleMutex;
    std::condition_variable m_idleWake;
    std::chrono::steady_clock::time_point m_lastUse;  // guarded by m_idleMutex
    bool m_outputOpen = false;  // m_mixerOpen as the idle watcher sees it, guarded by m_idleMutex
    bool m_quit = false;                              // guarded by m_idleMutex
    std::unique_ptr<SdlThread> m_idleThread;
};
