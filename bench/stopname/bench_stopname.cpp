// Costs of the stop-name line: rasterising a whole name, one cell, and one scroll frame.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "controls/stopname/chimeictl.h"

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
