// SPDX-License-Identifier: GPL-3.0-or-later
// How long an announcement takes: from pressing "送り" to the first audible sample of a
// 20-character announcement reaching the audio output (the real engine on the real, or
// dummy, output), and the parts of it that run on the user-interface thread.
#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <chrono>
#include <thread>

#include "sound/espeaksynth.h"
#include "sound/kana.h"
#include "sound/sdlmedia.h"
#include "sound/speech.h"
#include "core/tapecontrol.h"
#include "tests/stub/realspeech.h"
#include "tests/stub/stubhost.h"
#include "tests/stub/stubports.h"

namespace {

// Twenty characters, counting the two full stops and the comma. The press-to-sound benchmark
// checks that length, and the long announcement is built by repeating this text.
const QString Announcement20 = QStringLiteral("次は、市役所前です。お降りの方はどうぞ。");


// Calls done inside stepFor and reports itself idle, so no fare-stepping delay enters a measured
// press.
struct NoSteps final : FareStepper {
    bool busy() const override { return false; }
    void hold() override {}
    void release() override {}
    void showWaiting() override {}
    void stepFor(int, std::function<void()> done) override { done(); }
};

// Member order matters: the tape is built from sim, the stubs, the console and the steps, so they
// are declared before it and destroyed after it. The data member is a reference into sim, not a
// copy, so a row changed through it is the row the tape reads.
struct TapeRig {
    StubHost stub;
    RealSpeech speechService;
    Simulation sim;
    StubPorts windows;
    NoSteps steps;
    TapeControl tape{sim, Host{stub, speechService, stub, stub, stub}, windows.console, steps};
    JapaneseSpeech* speech = nullptr;
    AnnouncementData& data = sim.announcements;
    TapeRig() {
        data.table.rows.assign(1, Announcement{Announcement20, 0, 0});
        data.table.Count = 1;
        tape.TapeInit();
        // Read after TapeInit, since the pointer is still null before it. The benchmarks test it
        // for null and skip instead of timing a silent rig.
        speech = speechService.last;
    }
};

void BM_PressToFirstSample(benchmark::State& state) {
    TapeRig rig;
    if (!rig.speech || Announcement20.size() != 20) {
        state.SkipWithError("speech engine did not start");
        return;
    }
    for (auto _ : state) {
        // The table has a single row, so each round puts the position back to it before pressing.
        rig.data.table.Current = 0;
        const auto pressed = std::chrono::steady_clock::now();
        rig.tape.NextClicked();
        while (!rig.speech->firstSoundAt())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        // Subtracts the press from the recorded time of the first sample, so the 200 µs polling
        // step adds nothing to the result. The value is in seconds, as SetIterationTime expects.
        state.SetIterationTime(std::chrono::duration<double>(*rig.speech->firstSoundAt() - pressed).count());
        // Stopping falls outside the manually reported time.
        rig.tape.StopClicked();
    }
}
BENCHMARK(BM_PressToFirstSample)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

// The part that blocks the user-interface thread: the button handler returning.
void BM_PressHandlerReturns(benchmark::State& state) {
    TapeRig rig;
    if (!rig.speech) {
        state.SkipWithError("speech engine did not start");
        return;
    }
    // No stop between presses: a later press may arrive while the previous announcement is still
    // in progress.
    for (auto _ : state) {
        rig.data.table.Current = 0;
        rig.tape.NextClicked();
    }
    rig.tape.StopClicked();
}
BENCHMARK(BM_PressHandlerReturns)->Unit(benchmark::kMillisecond);

// The same for an announcement of about 5,200 characters: the handler reads it and returns;
// synthesis runs on the engine's thread.
void BM_LongAnnouncementPressReturns(benchmark::State& state) {
    TapeRig rig;
    if (!rig.speech) {
        state.SkipWithError("speech engine did not start");
        return;
    }
    QString text;
    for (int i = 0; i < 260; ++i)
        text += Announcement20;
    // 260 copies of 20 characters make 5,200. The text is built and stored before the timed loop.
    rig.data.table.rows.assign(1, Announcement{text, 0, 0});
    for (auto _ : state) {
        rig.data.table.Current = 0;
        rig.tape.NextClicked();
    }
    rig.tape.StopClicked();
}
BENCHMARK(BM_LongAnnouncementPressReturns)->Unit(benchmark::kMillisecond);

void BM_KanaReading(benchmark::State& state) {
    const auto reader = KanaReader::open(defaultDictionaryDir(), userDictionaryPath());
    if (!reader) {
        state.SkipWithError("no dictionary");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(reader->read(Announcement20));
}
BENCHMARK(BM_KanaReading)->Unit(benchmark::kMicrosecond);

void BM_Synthesis(benchmark::State& state) {
    const auto reader = KanaReader::open(defaultDictionaryDir(), userDictionaryPath());
    const auto synth = EspeakSynth::acquire();
    if (!reader || !synth) {
        state.SkipWithError("no speech engine");
        return;
    }
    // The reading is done once up front, so the loop times synthesis alone.
    const QString markup = speechMarkup(reader->read(Announcement20));
    std::vector<qint16> pcm;
    for (auto _ : state)
        synth->synthesize(markup, VoiceSettings::DefaultRate, VoiceSettings::DefaultPitch, pcm);
}
BENCHMARK(BM_Synthesis)->Unit(benchmark::kMillisecond);

// The created value is dropped within each iteration, so its destruction is timed along with the
// start.
void BM_EngineStart(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(JapaneseSpeech::create(programSpeechConfig()));
}
BENCHMARK(BM_EngineStart)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
