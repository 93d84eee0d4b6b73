// SPDX-License-Identifier: GPL-3.0-or-later
// How long the user-interface thread is busy in one go because of the control socket:
// 100 clients on a thread of their own send requests as fast as they can (states, steps,
// hostile lines, lines over 64 KiB) while the program (offscreen windows, the recording
// host) answers them; each turn of the event loop is timed on its own. Target: the
// longest turn under 50 ms ("longest_ms").
#include <QApplication>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

#include "app/composition.h"
#include "core/farefile.h"
#include "tests/stub/stubhost.h"
#include "text/sjis.h"

namespace {

// The clients: each connects, then writes its kind of line again whenever what it wrote
// has gone, and reads (and drops) what comes back.
class Flood : public QObject {
public:
    explicit Flood(QString name) : m_name(std::move(name)) {}
    void begin() {
        const QList<QByteArray> kinds{
            QByteArray(R"({"state": {}})" "\n").repeated(50),
            QByteArray(R"({"step": {"by": 1}})" "\n" R"({"step": {"by": -1}})" "\n").repeated(20),
            QByteArray("{\"route\":{\"route\":\"\xc3\x28\"}}\n{\"step\": \n{\"jump\": {}}\n").repeated(20),
            QByteArray(R"({"subscribe": {}})" "\n"),
        };
        for (int i = 0; i < 100; ++i) {
            auto* s = new QLocalSocket(this);
            const QByteArray line = kinds[i % kinds.size()];
            const bool again = i % kinds.size() != kinds.size() - 1;
            connect(s, &QLocalSocket::readyRead, s, [s] { s->readAll(); });
            connect(s, &QLocalSocket::bytesWritten, s, [s, line, again] {
                if (again && s->bytesToWrite() == 0)
                    s->write(line);
            });
            connect(s, &QLocalSocket::connected, s, [s, line] { s->write(line); });
            s->connectToServer(m_name);
        }
    }

private:
    QString m_name;
};

struct Program {
    QTemporaryDir dir, runtime;
    StubHost host;
    Simulation sim;
    ZelmoraApp app{sim, host.host()};
    Program() {
        std::vector<FareRecordBytes> recs;
        for (int n = 1; n <= 30; ++n) {
            FareRecordBytes r;
            r.name = sjis::encode(QStringLiteral("青葉台%1丁目").arg(n)).bytes;
            r.ticket = static_cast<qint16>(n);
            for (int i = 0; i < qMin(n, 24); ++i)
                r.values[i] = static_cast<qint16>(170 + 30 * (n - 1 - i));
            recs.push_back(r);
        }
        QFile f(dir.filePath(QStringLiteral("12.hy3")));
        f.open(QIODevice::WriteOnly);
        f.write(encodeFareFile(recs));
        f.close();
        host.logWaits = false;
        app.start();
        sim.options.fareFolder = dir.path();
        app.session().enterRoute(QStringLiteral("12"), QStringLiteral("1"));
        host.settle();
        app.setControl(QDir(runtime.path()).filePath(QStringLiteral("control")), true, true);
    }
};

void BM_EventLoopTurnUnderFlood(benchmark::State& state) {
    Program p;
    QThread clients;
    Flood flood(p.app.control().fullServerName());
    flood.moveToThread(&clients);
    clients.start();
    QMetaObject::invokeMethod(&flood, [&flood] { flood.begin(); });
    // Timed once the server holds as many clients as it takes.
    QElapsedTimer waiting;
    waiting.start();
    while (p.app.control().clientCount() < 64 && waiting.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    double longest = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        QCoreApplication::processEvents();
        // A lamp test or a sound the steps started is over at once.
        p.host.settle();
        const double s = double(t.nsecsElapsed()) / 1e9;
        longest = qMax(longest, s);
        state.SetIterationTime(s);
    }
    state.counters["longest_ms"] = longest * 1000;
    state.counters["clients"] = p.app.control().clientCount();
    QMetaObject::invokeMethod(&flood, [&flood] { qDeleteAll(flood.children()); }, Qt::BlockingQueuedConnection);
    clients.quit();
    clients.wait();
}
BENCHMARK(BM_EventLoopTurnUnderFlood)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3000);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
