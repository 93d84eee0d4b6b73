// SPDX-License-Identifier: GPL-3.0-or-later
// How long the user-interface thread is busy in one go while a route is set and while a
// stop is stepped with a synchronous sound: each piece between two returns to the event
// loop is timed on its own (the program on the recording host, offscreen windows). The
// waits themselves (the lamp test's three seconds, the sound) are not busy time.
// Target: every piece under 50 ms. A page turn of a long route (tickets 25 to 30 on the
// second page) takes at most 2 ms, like a step; a step on the 48-cell panel at most twice
// what it takes on the 24 cells. The largest fare file there can be (301 stops, each
// name 65,535 bytes) is set in the same pieces, under the same target.
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "app/composition.h"
#include "core/farefile.h"
#include "tests/stub/stubhost.h"
#include "text/sjis.h"

namespace {

// A 30-stop route 12 with real-looking names in a temporary folder; with `allCells`, a
// route of 48 tickets whose every fare changes at every stop, so that every cell redraws.
// With `longestNames`, 301 stops whose names are 65,535 bytes of kanji.
struct Route {
    QTemporaryDir dir;
    explicit Route(bool allCells = false, bool longestNames = false) {
        std::vector<FareRecordBytes> recs;
        const QByteArray longest = sjis::encode(QString(32767, QChar(0x99C5))).bytes + 'A';  // 駅…駅A
        for (int n = 1; n <= (longestNames ? FareRowCount : allCells ? 48 : 30); ++n) {
            FareRecordBytes r;
            r.name = longestNames ? longest : sjis::encode(QStringLiteral("青葉台%1丁目").arg(n)).bytes;
            r.ticket = static_cast<qint16>(n);
            for (int i = 0; i < (allCells ? 48 : qMin(n, 24)); ++i)
                r.values[i] = static_cast<qint16>(allCells ? 1000 + 37 * n + i : 170 + 30 * (n - 1 - i));
            recs.push_back(r);
        }
        QFile f(dir.filePath(QStringLiteral("12.hy3")));
        f.open(QIODevice::WriteOnly);
        f.write(encodeFareFile(recs));
    }
};

struct Program {
    Route route;
    StubHost host;
    Simulation sim;
    ZelmoraApp app{sim, host.host()};
    explicit Program(bool allCells = false, bool longestNames = false) : route(allCells, longestNames) {
        host.logWaits = false;
        app.start();
        sim.options.fareFolder = route.dir.path();
        sim.options.sound.stepFixed = QStringLiteral("step.wav");
        sim.options.sound.stepPlaying.choose(PlaySync);
        for (int k : {10, 1, 2, 11, 1})
            app.ctl().keypadKey(k)->click();
        QCoreApplication::processEvents();
    }
    // The route set again, lamp test included.
    void reset() {
        app.ctl().resetButton(1)->click();
        host.settle();
    }
    // Back to the start when the next step would have nowhere to go.
    void rewindAtTheEnd() {
        if (sim.io.route.DataIndex + 1 >= sim.io.route.DataCount)
            reset();
    }
};

template <class F>
double seconds(F&& f) {
    QElapsedTimer t;
    t.start();
    f();
    QCoreApplication::processEvents();  // the repaints the piece asked for
    return double(t.nsecsElapsed()) / 1e9;
}

// Pressing "リセット": sound, both files, "系統選別中", the lamp test lit.
void BM_RouteSettingPress(benchmark::State& state) {
    Program p;
    for (auto _ : state) {
        state.SetIterationTime(seconds([&] { p.app.ctl().resetButton(1)->click(); }));
        p.host.settle();
    }
}
BENCHMARK(BM_RouteSettingPress)->UseManualTime()->Unit(benchmark::kMillisecond);

// The end of the lamp test: cells back to 0, the buttons, the first stop shown.
void BM_LampTestEnd(benchmark::State& state) {
    Program p;
    for (auto _ : state) {
        p.app.ctl().resetButton(1)->click();
        state.SetIterationTime(seconds([&] { p.host.settle(); }));
    }
}
BENCHMARK(BM_LampTestEnd)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same two pieces with the largest fare file: its load, then its first stop shown.
void BM_RouteSettingPressLongestNames(benchmark::State& state) {
    Program p(false, true);
    for (auto _ : state) {
        state.SetIterationTime(seconds([&] { p.app.ctl().resetButton(1)->click(); }));
        p.host.settle();
    }
}
BENCHMARK(BM_RouteSettingPressLongestNames)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LampTestEndLongestNames(benchmark::State& state) {
    Program p(false, true);
    for (auto _ : state) {
        p.app.ctl().resetButton(1)->click();
        state.SetIterationTime(seconds([&] { p.host.settle(); }));
    }
}
BENCHMARK(BM_LampTestEndLongestNames)->UseManualTime()->Unit(benchmark::kMillisecond);

// "データ送り" with a synchronous sound: the press, then the step when the sound has ended.
void BM_SynchronousStepPress(benchmark::State& state) {
    Program p;
    p.reset();
    for (auto _ : state) {
        p.rewindAtTheEnd();
        state.SetIterationTime(seconds([&] { p.app.ctl().stepButton(1)->click(); }));
        p.host.settle();
    }
}
BENCHMARK(BM_SynchronousStepPress)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SynchronousStepEnd(benchmark::State& state) {
    Program p;
    p.reset();
    for (auto _ : state) {
        p.rewindAtTheEnd();
        p.app.ctl().stepButton(1)->click();
        state.SetIterationTime(seconds([&] { p.host.settle(); }));
    }
}
BENCHMARK(BM_SynchronousStepEnd)->UseManualTime()->Unit(benchmark::kMillisecond);

// A route of 48 tickets on a ticket layout (pages of one second), set from section 1.
struct PagedProgram : Program {
    explicit PagedProgram(TicketLayout layout) : Program(true) {
        sim.options.tickets = {layout, 1};
        sim.options.sound.stepPlaying.choose(PlayAsync);
        app.SetProp();
        app.ctl().resetButton(1)->click();
        host.advance(LampTestMs);
        QCoreApplication::processEvents();
    }
};

// One page turn: the labels, the page mark and the cells of the page, painted.
void BM_PageTurn(benchmark::State& state) {
    PagedProgram p(TicketLayout::Pages);
    for (auto _ : state)
        state.SetIterationTime(seconds([&] { p.host.advance(1000); }));
}
BENCHMARK(BM_PageTurn)->UseManualTime()->Unit(benchmark::kMillisecond);

// "データ送り" with an asynchronous sound, all cells painted: 24 cells, then 48.
void BM_StepOnThePanel(benchmark::State& state) {
    PagedProgram p(state.range(0) == 48 ? TicketLayout::Cells48 : TicketLayout::Standard);
    for (auto _ : state) {
        if (p.sim.io.route.DataIndex + 1 >= p.sim.io.route.DataCount) {
            p.app.ctl().resetButton(1)->click();
            p.host.advance(LampTestMs);
        }
        state.SetIterationTime(seconds([&] { p.app.ctl().stepButton(1)->click(); }));
    }
}
BENCHMARK(BM_StepOnThePanel)->Arg(24)->Arg(48)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
