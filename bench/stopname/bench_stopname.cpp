// SPDX-License-Identifier: GPL-3.0-or-later
// Costs of the stop-name line: rasterising a whole name, one cell, and one scroll frame.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "controls/stopname/chimeictl.h"
#include "text/sjis.h"

namespace {

const QString kLongName = u"市立総合病院前中央図書館入口東口バス停留"_qs;  // 20 cells

void BM_SetChimei20Cells(benchmark::State& state) {
    chimei::ManualClock clock;
    ChimeiCtl_KX ctl;
    ctl.setClock(&clock);
    ctl.setTsugiwaMode(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        ctl.SetChimei(kLongName);
        benchmark::DoNotOptimize(ctl.surface().constBits());
    }
    state.SetLabel(state.range(0) ? "with 次は" : "no prefix");
}
BENCHMARK(BM_SetChimei20Cells)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);

// The longest name a fare file can hold: a 16-bit length, 65,535 bytes. Arg 0 is 32,767
// full-width characters and one half-width; arg 1 is a damaged name whose bytes all
// decode to replacement characters (each one laid out as '?').
QString longestName(int kind) {
    if (kind == 0)
        return QString(32767, QChar(u'駅')) + u"A"_qs;
    return sjis::decode(QByteArray(65535, '\xA0'));
}

void BM_SetChimeiLongest(benchmark::State& state) {
    chimei::ManualClock clock;
    ChimeiCtl_KX ctl;
    ctl.setClock(&clock);
    const QString name = longestName(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        ctl.SetChimei(name);
        benchmark::DoNotOptimize(ctl.surface().constBits());
    }
    state.SetLabel(state.range(0) ? "65,535 replacement characters" : "32,767 full-width + 1");
}
BENCHMARK(BM_SetChimeiLongest)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Reading such a name from a fare file: 65,535 bytes that form no character.
void BM_DecodeDamagedName(benchmark::State& state) {
    const QByteArray bytes(65535, '\xA0');
    for (auto _ : state)
        benchmark::DoNotOptimize(sjis::decode(bytes));
}
BENCHMARK(BM_DecodeDamagedName)->Unit(benchmark::kMillisecond);

void BM_SampleCell(benchmark::State& state) {
    chimei::SampleSurface p3;
    const bool bold = state.range(0) != 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(chimei::sampleCell(p3, u"駅"_qs, 0, bold));
}
BENCHMARK(BM_SampleCell)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One display frame of a scrolling name: the clock moves 16 ms, the position is worked
// out and the control paints itself.
void BM_ScrollFrame(benchmark::State& state) {
    chimei::ManualClock clock;
    ChimeiCtl_KX ctl;
    ctl.setClock(&clock);
    ctl.setSpeed(static_cast<int>(state.range(0)));
    ctl.SetChimei(kLongName);
    QImage target(ctl.size(), QImage::Format_RGB32);
    for (auto _ : state) {
        clock.advance(16);
        benchmark::DoNotOptimize(ctl.surfaceLeft());
        ctl.render(&target);
    }
}
BENCHMARK(BM_ScrollFrame)->Arg(5)->Arg(2000)->Unit(benchmark::kMicrosecond);

// The same for the widest surface there is, that of a name cut at kMaxCells cells.
void BM_ScrollFrameLongest(benchmark::State& state) {
    chimei::ManualClock clock;
    ChimeiCtl_KX ctl;
    ctl.setClock(&clock);
    ctl.setSpeed(2000);
    ctl.SetChimei(longestName(0));
    QImage target(ctl.size(), QImage::Format_RGB32);
    for (auto _ : state) {
        clock.advance(16);
        benchmark::DoNotOptimize(ctl.surfaceLeft());
        ctl.render(&target);
    }
}
BENCHMARK(BM_ScrollFrameLongest)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
