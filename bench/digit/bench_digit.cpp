// SPDX-License-Identifier: GPL-3.0-or-later
// Redrawing the fare panel's 24 digit cells (88 x 34 px, style 2, four digits) after their
// values change: the work of one panel update. Budget: all 24 within 2 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>
#include <vector>

#include "controls/digit/digitcell.h"
#include "controls/digit/digitrender.h"

namespace {

struct FarePanel {
    QWidget window;
    std::vector<M_DegitEm*> cells;

    FarePanel() {
        DegitPropertyStore props;
        props.write(QStringLiteral("DegitStyle"), 2);
        for (int k = 0; k < 24; ++k) {
            auto* cell = new M_DegitEm(&window);
            cell->ReadProperties(props);
            cell->setGeometry(50 + 97 * (k % 6), 124 + 59 * (k / 6), 88, 34);
            cell->setValue(0);
            (void)cell->renderedImage();
            cells.push_back(cell);
        }
    }
};

// Every cell gets a new fare and builds its image, as the next paint would.
void BM_RedrawFareCells(benchmark::State& state) {
    FarePanel panel;
    int round = 0;
    for (auto _ : state) {
        ++round;
        for (int k = 0; k < 24; ++k) {
            panel.cells[k]->setValue(150 + 10 * ((k + round) % 90));
            benchmark::DoNotOptimize(panel.cells[k]->renderedImage().constBits());
        }
    }
    state.SetLabel("24 cells");
}
BENCHMARK(BM_RedrawFareCells)->Unit(benchmark::kMicrosecond);

// The lamp test of a route setting: every digit of every cell lit, then shown.
void BM_LampTestFareCells(benchmark::State& state) {
    FarePanel panel;
    for (auto _ : state) {
        for (auto* cell : panel.cells) {
            cell->ResetDegit(true);
            benchmark::DoNotOptimize(cell->renderedImage().constBits());
        }
    }
    state.SetLabel("24 cells");
}
BENCHMARK(BM_LampTestFareCells)->Unit(benchmark::kMicrosecond);

// The drawing alone for 24 cells at a device pixel ratio of 1 and 2.
void BM_RenderScaledCells(benchmark::State& state) {
    const qreal dpr = qreal(state.range(0));
    const DigitColors colors{0x808080, 0x969696, 0x72D2F8};
    std::vector<QImage> images(24);
    int round = 0;
    for (auto _ : state) {
        ++round;
        for (int k = 0; k < 24; ++k) {
            const QString text = QString::number(150 + 10 * ((k + round) % 90)).rightJustified(4, u' ');
            renderScaledCell(images[k], QSize(88, 34), dpr, text, 2, colors);
            benchmark::DoNotOptimize(images[k].constBits());
        }
    }
    state.SetLabel("24 cells");
}
BENCHMARK(BM_RenderScaledCells)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
