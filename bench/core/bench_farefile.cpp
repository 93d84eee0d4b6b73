// SPDX-License-Identifier: GPL-3.0-or-later
// Loading the largest fare file there can be: 301 stops, each name 65,535 bytes, of
// kanji or of ASCII letters. Through the loader the program uses, and through
// `zelmora-route check` as a whole process (target: at most 150 ms).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "core/farefile.h"
#include "text/sjis.h"

namespace {

QTemporaryDir& dir() {
    static QTemporaryDir d;
    return d;
}

// The file of 301 stops named `name`, written once.
QString largestFile(const char* fileName, const QByteArray& name) {
    const QString path = dir().filePath(QString::fromLatin1(fileName));
    if (!QFile::exists(path)) {
        std::vector<FareRecordBytes> recs(FareRowCount);
        for (int k = 0; k < FareRowCount; ++k) {
            recs[size_t(k)].name = name;
            recs[size_t(k)].ticket = qint16(k + 1);
        }
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(encodeFareFile(recs));
    }
    return path;
}

QString kanjiFile() {
    return largestFile("kanji.hy3", sjis::encode(QString(32767, QChar(0x99C5))).bytes + 'A');  // 駅…駅A
}
QString asciiFile() { return largestFile("ascii.hy3", QByteArray(65535, 'A')); }

void load(benchmark::State& state, const QString& path) {
    for (auto _ : state) {
        DataIo io;
        const FareLoadResult r = loadFareFileAt(io, path, 1);
        if (!r.ok())
            state.SkipWithError("the file did not load");
        benchmark::DoNotOptimize(io.route.DataCount);
    }
}

void BM_LoadLongestKanjiNames(benchmark::State& state) { load(state, kanjiFile()); }
BENCHMARK(BM_LoadLongestKanjiNames)->Unit(benchmark::kMillisecond);

void BM_LoadLongestAsciiNames(benchmark::State& state) { load(state, asciiFile()); }
BENCHMARK(BM_LoadLongestAsciiNames)->Unit(benchmark::kMillisecond);

// The tool from its start to its end, its output thrown away.
void check(benchmark::State& state, const QString& path) {
    for (auto _ : state) {
        QProcess tool;
        tool.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer t;
        t.start();
        tool.start(QStringLiteral(ZELMORA_ROUTE_TOOL), {QStringLiteral("check"), path});
        if (!tool.waitForFinished(30000) || tool.exitCode() != 0)
            state.SkipWithError("zelmora-route check failed");
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
}

void BM_CheckLongestKanjiNames(benchmark::State& state) { check(state, kanjiFile()); }
BENCHMARK(BM_CheckLongestKanjiNames)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CheckLongestAsciiNames(benchmark::State& state) { check(state, asciiFile()); }
BENCHMARK(BM_CheckLongestAsciiNames)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
