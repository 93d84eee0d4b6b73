// SPDX-License-Identifier: GPL-3.0-or-later
// How much faster than real time a run is recorded (WebM, 25 frames a second, one encoder
// thread), at 1× and 2×, on the sample route 12: targets 20 times real time at 1×, 8 times
// at 2×. Beside it, FFmpeg's own VP9 encoder (the ffmpeg program, same settings) on the
// same frames read from a raw file, and the ratio of the two. The recorder's one speed
// mechanism, repeating a frame in which nothing changed instead of drawing it again, is
// measured on and off in the same run.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <benchmark/benchmark.h>

#include "record/recorder.h"

namespace {

const QString kData = QStringLiteral(ZELMORA_BUILD_DIR "/data");

RecordOptions options(qreal scale, int toRow, qint64 intervalMs, const QString& out) {
    RecordOptions o;
    o.route = QStringLiteral("12");
    o.dataDir = kData;
    o.scale = scale;
    o.fps = 25;
    o.toRow = toRow;
    o.intervalMs = intervalMs;
    o.output = out;
    o.threads = 1;
    return o;
}

// Eight rows 20 s apart (one name among them scrolls): about two and a half minutes.
void BM_RecordRoute(benchmark::State& state) {
    const qreal scale = state.range(0) / 2.0;
    const bool reuse = state.range(1) != 0;
    QTemporaryDir dir;
    double video = 0, wall = 0;
    qint64 frames = 0, drawn = 0;
    for (auto _ : state) {
        RecordOptions o = options(scale, 8, 20000, dir.filePath(QStringLiteral("run.webm")));
        o.reuseFrames = reuse;
        QElapsedTimer t;
        t.start();
        const RecordResult r = recordRun(o);
        const double s = t.nsecsElapsed() / 1e9;
        state.SetIterationTime(s);
        if (!r.ok()) {
            state.SkipWithError(r.error.toUtf8().constData());
            return;
        }
        video += r.durationMs / 1000.0;
        wall += s;
        frames += r.frames;
        drawn += r.framesDrawn;
    }
    state.counters["video_s"] = video / state.iterations();
    state.counters["x_realtime"] = video / wall;
    state.counters["drawn_share"] = frames ? double(drawn) / frames : 0;
}

// The same 24 seconds of frames through the recorder and through the ffmpeg program.
void BM_RecorderBesideFfmpeg(benchmark::State& state) {
    const qreal scale = state.range(0) / 2.0;
    QTemporaryDir dir;
    const QString raw = dir.filePath(QStringLiteral("frames.raw"));
    RecordOptions dump = options(scale, 3, 7000, dir.filePath(QStringLiteral("dump.webm")));
    dump.rawFramesPath = raw;
    const RecordResult frames = recordRun(dump);
    if (!frames.ok()) {
        state.SkipWithError(frames.error.toUtf8().constData());
        return;
    }
    double ours = 0, theirs = 0, video = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const RecordResult r = recordRun(options(scale, 3, 7000, dir.filePath(QStringLiteral("ours.webm"))));
        const double s = t.nsecsElapsed() / 1e9;
        if (!r.ok()) {
            state.SkipWithError(r.error.toUtf8().constData());
            return;
        }
        QProcess ffmpeg;
        t.restart();
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {"-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "bgra", "-s",
                      QStringLiteral("%1x%2").arg(frames.frameSize.width()).arg(frames.frameSize.height()), "-r", "25",
                      "-i", raw, "-c:v", "libvpx-vp9", "-pix_fmt", "yuv420p", "-deadline", "realtime", "-cpu-used", "8",
                      "-lag-in-frames", "0", "-row-mt", "1", "-crf", "30", "-b:v", "0", "-g", "50", "-threads", "1",
                      "-an", dir.filePath(QStringLiteral("theirs.webm"))});
        if (!ffmpeg.waitForFinished(600000) || ffmpeg.exitCode() != 0) {
            state.SkipWithError("ffmpeg failed (is the ffmpeg package installed?)");
            return;
        }
        const double f = t.nsecsElapsed() / 1e9;
        state.SetIterationTime(s);
        ours += s;
        theirs += f;
        video += r.durationMs / 1000.0;
    }
    state.counters["x_realtime"] = video / ours;
    state.counters["ffmpeg_x_realtime"] = video / theirs;
    // Above 1: the recorder, drawing and mixing included, is faster than ffmpeg encoding alone.
    state.counters["ratio_to_ffmpeg"] = theirs / ours;
}

}  // namespace

BENCHMARK(BM_RecordRoute)->ArgNames({"scale_x2", "reuse"})->Args({2, 1})->Args({2, 0})->Args({4, 1})->Args({4, 0})
    ->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_RecorderBesideFfmpeg)->ArgName("scale_x2")->Arg(2)->Arg(4)->UseManualTime()->Iterations(1)
    ->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
    // A screen large enough for the 2× panel.
    QTemporaryFile screens(QDir::tempPath() + QStringLiteral("/zelmora-bench-XXXXXX.json"));
    if (screens.open()) {
        screens.write(R"({"screens": [{"name": "b", "x": 0, "y": 0, "width": 4000, "height": 3000, "logicalDpi": 96, "dpr": 1}]})");
        screens.flush();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screens.fileName()));
    }
    qputenv("SDL_AUDIODRIVER", "dummy");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
