// SPDX-License-Identifier: GPL-3.0-or-later
// Reading announcement files that are damaged or hostile by their size: the limits keep
// the time and memory of a load bounded (the largest accepted file, one just past the
// line limit, one past the byte limit, one long announcement).
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "core/announcements.h"

namespace {

QTemporaryDir& dir() {
    static QTemporaryDir d;
    return d;
}

QString file(const char* name, const QByteArray& bytes) {
    const QString path = dir().filePath(QString::fromLatin1(name));
    QFile f(path);
    if (!f.exists() && f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}

void load(benchmark::State& state, const QString& path, TapeLoadStatus expected) {
    for (auto _ : state) {
        AnnouncementTable table;
        const TapeLoadResult r = loadAnnouncementFile(table, path);
        if (r.status != expected)
            state.SkipWithError("unexpected load result");
        benchmark::DoNotOptimize(table.Count);
    }
}

void BM_MostAnnouncementsAccepted(benchmark::State& state) {
    QByteArray bytes;
    for (int i = 0; i < MaxAnnouncementLines; ++i)
        bytes += "次は、市役所前です。,1,0\r\n";
    load(state, file("most.csv", bytes), TapeLoadStatus::Loaded);
}
BENCHMARK(BM_MostAnnouncementsAccepted)->Unit(benchmark::kMillisecond);

void BM_BlankLinesPastTheLimit(benchmark::State& state) {
    load(state, file("blank.csv", QByteArray(MaxAnnouncementFileBytes - 2, '\n')), TapeLoadStatus::TooLarge);
}
BENCHMARK(BM_BlankLinesPastTheLimit)->Unit(benchmark::kMillisecond);

void BM_FilePastTheByteLimit(benchmark::State& state) {
    load(state, file("huge.csv", QByteArray(2 * MaxAnnouncementFileBytes, 'x')), TapeLoadStatus::TooLarge);
}
BENCHMARK(BM_FilePastTheByteLimit)->Unit(benchmark::kMicrosecond);

void BM_OneLongAnnouncement(benchmark::State& state) {
    load(state, file("long.csv", QByteArray(5200 * 2, 'a') + ",1,0\r\n"), TapeLoadStatus::Loaded);
}
BENCHMARK(BM_OneLongAnnouncement)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
