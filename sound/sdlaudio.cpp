// SPDX-License-Identifier: GPL-3.0-or-later
#include "sdlaudio.h"

#define SDL_MAIN_HANDLED
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>

// alsa-lib, where the build has it (Linux): SDL loads the same library to probe for a card.
#ifdef ZELMORA_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif
// FluidSynth, which SDL_mixer renders MIDI files with (the same shared library).
#ifdef ZELMORA_HAVE_FLUIDSYNTH
#include <fluidsynth.h>
#endif

namespace {

#ifdef ZELMORA_HAVE_ALSA
// alsa-lib prints every step of a failed card lookup to stderr, a screenful on a machine
// without a sound card; its messages come here and are dropped. The fallback to the dummy
// driver says once what they meant.
void dropAlsaMessage(const char*, int, const char*, int, const char*, ...) {}
#endif

#ifdef ZELMORA_HAVE_FLUIDSYNTH
// FluidSynth prints what it makes of a damaged MIDI file ("A non-ascii track header
// found…") at every cue that plays it; such a file is simply not heard (or heard as far
// as it goes), so its messages are dropped like alsa-lib's.
void dropFluidMessage(int, const char*, void*) {}
#endif

void routeSoundLibraryMessages() {
#ifdef ZELMORA_HAVE_ALSA
    snd_lib_error_set_handler(dropAlsaMessage);
#endif
#ifdef ZELMORA_HAVE_FLUIDSYNTH
    for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level)
        fluid_set_log_function(level, dropFluidMessage, nullptr);
#endif
}

bool g_toldNoDevice = false;

// Per-channel state shared with the mixer's thread. The mixer calls back on its own
// thread when a sound ends by itself and on the caller's thread on a halt; no lock here
// is ever held across a Mix_* call.
struct ChannelState {
    std::mutex mutex;
    std::condition_variable done;
    bool playing = false;
    std::atomic<qint64> frames{0};
    std::atomic<qint64> firstSoundNs{-1};
    int bytesPerFrame = 4;
};

std::array<ChannelState, SdlAudio::MaxChannels> g_channels;
std::weak_ptr<SdlAudio> g_device;

void SDLCALL channelFinished(int channel) {
    if (channel < 0 || channel >= SdlAudio::MaxChannels)
        return;
    ChannelState& s = g_channels[static_cast<size_t>(channel)];
    {
        std::lock_guard lock(s.mutex);
        s.playing = false;
    }
    s.done.notify_all();
}

// A channel effect that only watches: it counts the frames mixed and notes the moment the
// first audible sample went to the device.
void SDLCALL watchEffect(int channel, void* stream, int len, void*) {
    if (channel < 0 || channel >= SdlAudio::MaxChannels)
        return;
    ChannelState& s = g_channels[static_cast<size_t>(channel)];
    s.frames += len / s.bytesPerFrame;
    if (s.firstSoundNs.load() < 0) {
        const auto* p = static_cast<const Sint16*>(stream);
        for (int i = 0; i < len / 2; ++i) {
            if (p[i] != 0) {
                s.firstSoundNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count();
                break;
            }
        }
    }
}

bool validChannel(int channel) { return channel >= 0 && channel < SdlAudio::MaxChannels; }

// 1024-frame buffers (23 ms at 44.1 kHz): short enough that a cue starts at once.
constexpr int kBufferFrames = 1024;

bool openMixer() { return Mix_OpenAudio(44100, AUDIO_S16SYS, 2, kBufferFrames) == 0; }

// Guards the mixer's open state: every Mix_* call that needs the output open runs under it,
// so the idle close never pulls the mixer away under a caller. The mixer's own thread never
// takes it (it calls back into channelFinished and watchEffect only).
std::mutex g_deviceMutex;

std::atomic<int> g_idleCloseMs{5000};

}  // namespace

SdlThread::SdlThread(std::function<void()> body, IfNoThread ifNoThread) : m_body(std::move(body)) {
    m_thread = SDL_CreateThread(
        [](void* self) -> int {
            static_cast<SdlThread*>(self)->m_body();
            return 0;
        },
        "zelmora", this);
    if (!m_thread && ifNoThread == IfNoThread::RunHere)
        m_body();  // no thread to be had: do the work here
}

SdlThread::~SdlThread() {
    if (m_thread)
        SDL_WaitThread(m_thread, nullptr);
}

void SdlAudio::setIdleCloseMs(int ms) { g_idleCloseMs = qMax(1, ms); }

SdlAudio::Opener::Opener() : m_thread([this] { m_audio = SdlAudio::acquire(); }) {}

SdlAudio::Opener::~Opener() = default;  // m_thread joins before m_audio goes

std::shared_ptr<SdlAudio> SdlAudio::acquire() {
    // The program opens the output in the background at its start; whoever asks meanwhile
    // waits for that one device.
    static std::mutex opening;
    const std::lock_guard lock(opening);
    if (auto device = g_device.lock())
        return device;
    std::shared_ptr<SdlAudio> device(new SdlAudio);
    if (!device->open())
        return nullptr;
    g_device = device;
    return device;
}

bool SdlAudio::open() {
    // SDL must leave Ctrl+C and SIGTERM to the program.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetMainReady();
    routeSoundLibraryMessages();
    bool opened = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 && openMixer();
    if (!opened) {
        // No usable sound device: the dummy driver plays in real time into nothing.
        if (!g_toldNoDevice) {
            g_toldNoDevice = true;
            std::fputs("zelmora: 音声出力の装置がありません。音を出さずに動きます\n", stderr);
        }
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        opened = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 && openMixer();
        if (!opened) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
    }
    Mix_Init(MIX_INIT_MID);
    int rate = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&rate, &format, &channels);
    m_rate = rate;
    m_channels = channels;
    m_format = format;
    m_s16 = format == AUDIO_S16SYS;
    for (ChannelState& s : g_channels)
        s.bytesPerFrame = qMax(1, channels * SDL_AUDIO_BITSIZE(format) / 8);
    for (int& v : m_volume)
        v = MIX_MAX_VOLUME;
    setUpMixer();
    m_mixerOpen = true;
    m_outputOpen = true;  // before the watcher starts
    m_lastUse = std::chrono::steady_clock::now();
    // Without a thread of its own the output simply stays open.
    m_idleThread = std::make_unique<SdlThread>([this] { closeWhenIdle(); }, SdlThread::IfNoThread::Skip);
    return true;
}

void SdlAudio::setUpMixer() {
    Mix_AllocateChannels(MaxChannels);
    Mix_ReserveChannels(MaxChannels);  // channels are handed out here, never picked by the mixer
    for (int c = 0; c < MaxChannels; ++c)
        Mix_Volume(c, m_volume[c]);
    Mix_ChannelFinished(channelFinished);
}

bool SdlAudio::ensureMixerOpen() {
    if (m_mixerOpen)
        return true;
    // The same format as before, converted by SDL if the device now differs, so that the
    // chunks decoded earlier still fit.
    if (Mix_OpenAudioDevice(m_rate, m_format, m_channels, kBufferFrames, nullptr, 0) != 0)
        return false;
    setUpMixer();
    m_mixerOpen = true;
    {
        const std::lock_guard lock(m_idleMutex);
        m_lastUse = std::chrono::steady_clock::now();
        m_outputOpen = true;
    }
    m_idleWake.notify_all();
    return true;
}

void SdlAudio::used() {
    {
        const std::lock_guard lock(m_idleMutex);
        m_lastUse = std::chrono::steady_clock::now();
    }
    m_idleWake.notify_all();
}

bool SdlAudio::isMixerOpen() const {
    const std::lock_guard lock(g_deviceMutex);
    return m_mixerOpen;
}

// Even paused, the output's thread wakes for every buffer (43 times a second), so the
// output closes when nothing has played or been decoded for a while and opens again at the
// next use. Closing waits for no one: the check runs under the device lock.
void SdlAudio::closeWhenIdle() {
    const auto idle = [] { return std::chrono::milliseconds(g_idleCloseMs.load()); };
    std::unique_lock lock(m_idleMutex);
    while (!m_quit) {
        if (!m_outputOpen) {  // closed: sleep until a use opens it again
            m_idleWake.wait(lock, [&] { return m_quit || m_outputOpen; });
            continue;
        }
        const auto due = m_lastUse + idle();
        if (m_idleWake.wait_until(lock, due, [&] { return m_quit || m_lastUse + idle() > due; }))
            continue;  // used meanwhile, or quitting
        lock.unlock();
        {
            const std::lock_guard device(g_deviceMutex);
            if (m_mixerOpen) {
                if (Mix_Playing(-1) > 0) {
                    used();  // still sounding: look again after another idle period
                } else {
                    Mix_ChannelFinished(nullptr);
                    Mix_CloseAudio();
                    m_mixerOpen = false;
                    const std::lock_guard watch(m_idleMutex);
                    m_outputOpen = false;
                }
            }
        }
        lock.lock();
    }
}

SdlAudio::~SdlAudio() {
    {
        const std::lock_guard lock(m_idleMutex);
        m_quit = true;
    }
    m_idleWake.notify_all();
    m_idleThread.reset();
    {
        const std::lock_guard device(g_deviceMutex);
        if (m_mixerOpen) {
            Mix_ChannelFinished(nullptr);
            Mix_HaltChannel(-1);
        }
    }
    for (ChannelState& s : g_channels) {
        {
            std::lock_guard lock(s.mutex);
            s.playing = false;
        }
        s.done.notify_all();
    }
    {
        const std::lock_guard device(g_deviceMutex);
        if (m_mixerOpen)
            Mix_CloseAudio();
        m_mixerOpen = false;
    }
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

const char* SdlAudio::driverName() const {
    const char* name = SDL_GetCurrentAudioDriver();
    return name ? name : "";
}

int SdlAudio::allocateChannel() {
    const std::lock_guard lock(m_channelsMutex);
    for (int c = 0; c < MaxChannels; ++c) {
        if (!m_inUse[c]) {
            m_inUse[c] = true;
            setVolume(c, MIX_MAX_VOLUME);
            return c;
        }
    }
    return -1;
}

void SdlAudio::releaseChannel(int channel) {
    if (!validChannel(channel))
        return;
    halt(channel);
    const std::lock_guard lock(m_channelsMutex);
    m_inUse[channel] = false;
}

Mix_Chunk* SdlAudio::decode(const QByteArray& file) {
    // The mixer converts into the open output's format, so decoding opens it.
    const std::lock_guard device(g_deviceMutex);
    if (!ensureMixerOpen())
        return nullptr;
    used();
    SDL_RWops* rw = SDL_RWFromConstMem(file.constData(), static_cast<int>(file.size()));
    if (!rw)
        return nullptr;
    return Mix_LoadWAV_RW(rw, 1);
}

void SdlAudio::freeChunk(Mix_Chunk* chunk) {
    if (!chunk)
        return;
    const std::lock_guard device(g_deviceMutex);  // it halts the channels playing it
    Mix_FreeChunk(chunk);
}

qint64 SdlAudio::chunkMs(const Mix_Chunk* chunk, int rate, int channels) {
    if (!chunk || rate <= 0 || channels <= 0)
        return 0;
    return static_cast<qint64>(chunk->alen) * 1000 / (static_cast<qint64>(rate) * channels * 2);
}

bool SdlAudio::play(int channel, Mix_Chunk* chunk, bool continuation) {
    if (!validChannel(channel) || !chunk)
        return false;
    ChannelState& s = g_channels[static_cast<size_t>(channel)];
    const std::lock_guard device(g_deviceMutex);
    if (!ensureMixerOpen())
        return false;
    used();
    // Halt first: the mixer reports a replaced sound as finished, which must not be
    // mistaken for the end of the new one.
    Mix_HaltChannel(channel);
    Mix_UnregisterAllEffects(channel);
    if (!continuation) {
        s.frames = 0;
        s.firstSoundNs = -1;
    }
    Mix_RegisterEffect(channel, watchEffect, nullptr, nullptr);
    {
        std::lock_guard lock(s.mutex);
        s.playing = true;
    }
    if (Mix_PlayChannel(channel, chunk, 0) < 0) {
        {
            std::lock_guard lock(s.mutex);
            s.playing = false;
        }
        s.done.notify_all();
        return false;
    }
    return true;
}

void SdlAudio::halt(int channel) {
    if (!validChannel(channel))
        return;
    const std::lock_guard device(g_deviceMutex);
    if (m_mixerOpen)
        Mix_HaltChannel(channel);  // a closed output plays nothing
}

bool SdlAudio::playing(int channel) const {
    if (!validChannel(channel))
        return false;
    ChannelState& s = g_channels[static_cast<size_t>(channel)];
    std::lock_guard lock(s.mutex);
    return s.playing;
}

bool SdlAudio::waitUntilDone(int channel, int timeoutMs) {
    if (!validChannel(channel))
        return true;
    ChannelState& s = g_channels[static_cast<size_t>(channel)];
    std::unique_lock lock(s.mutex);
    return s.done.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !s.playing; });
}

void SdlAudio::setVolume(int channel, int volume) {
    if (!validChannel(channel))
        return;
    const std::lock_guard device(g_deviceMutex);
    m_volume[channel] = qBound(0, volume, MIX_MAX_VOLUME);  // kept for the next opening
    if (m_mixerOpen)
        Mix_Volume(channel, m_volume[channel]);
}

int SdlAudio::volume(int channel) const {
    if (!validChannel(channel))
        return 0;
    const std::lock_guard device(g_deviceMutex);
    return m_mixerOpen ? Mix_Volume(channel, -1) : m_volume[channel];
}

qint64 SdlAudio::mixedFrames(int channel) const {
    return validChannel(channel) ? g_channels[static_cast<size_t>(channel)].frames.load() : 0;
}

std::optional<std::chrono::steady_clock::time_point> SdlAudio::firstSoundAt(int channel) const {
    if (!validChannel(channel))
        return std::nullopt;
    const qint64 ns = g_channels[static_cast<size_t>(channel)].firstSoundNs.load();
    if (ns < 0)
        return std::nullopt;
    return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(ns));
}
