// SPDX-License-Identifier: GPL-3.0-or-later
// The soak: the program driven for a long time on the recording host's clock (no real
// waits), then announcements spoken into the audio output. Resident memory must stay
// level: after 100,000 steps and 1,000 route settings within 2 MB of what it was after
// the first 1,000 steps, and the speech's memory flat after the first announcements.
//   zelmora-soak ROUTE_FOLDER   (the folder with the sample route 12.hy3 and 12tp.csv)
#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QThread>
#include <cstdio>

#include "app/composition.h"
#include "sound/speech.h"
#include "tests/stub/realspeech.h"
#include "tests/stub/stubhost.h"

namespace {

// Resident set size in kB, from the kernel's view of this process; 0 where unknown.
long residentKb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}


}  // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fputs("usage: zelmora-soak ROUTE_FOLDER\n", stderr);
        return 2;
    }
    StubHost stub;
    stub.logWaits = false;
    RealSpeech speech;
    Simulation sim;
    ZelmoraApp program(sim, Host{stub, speech, stub, stub, stub});
    program.start();
    sim.options.fareFolder = QString::fromLocal8Bit(argv[1]);
    sim.options.announcementFolder = sim.options.fareFolder;
    frmCtl& c = program.ctl();
    for (int k : {10, 1, 2, 11, 1})
        c.keypadKey(k)->click();
    const auto reset = [&] {
        c.resetButton(1)->click();
        stub.settle();
    };
    reset();
    if (sim.io.route.DataCount < 2) {
        std::fputs("the route folder holds no route 12\n", stderr);
        return 2;
    }
    int direction = 1;
    const auto steps = [&](int n) {
        for (int i = 0; i < n; ++i) {
            if (sim.io.route.DataIndex + 1 >= sim.io.route.DataCount)
                direction = 0;
            else if (sim.io.route.DataIndex == 0)
                direction = 1;
            c.stepButton(direction)->click();
            stub.settle();
            stub.log.clear();
            if (i % 256 == 0)
                QCoreApplication::processEvents();
        }
    };
    steps(1000);
    QCoreApplication::processEvents();
    const long afterFirst = residentKb();
    for (int round = 0; round < 1000; ++round) {
        steps(99);
        reset();
    }
    QCoreApplication::processEvents();
    const long afterAll = residentKb();
    std::printf("steps and route settings: %ld kB after 1,000 steps, %ld kB after 100,000 steps and 1,000 settings (%+ld kB)\n",
                afterFirst, afterAll, afterAll - afterFirst);
    bool ok = afterAll - afterFirst <= 2048;

    if (!speech.last) {
        std::puts("speech: no engine on this machine, skipped");
        return ok ? 0 : 1;
    }
    long afterFew = 0;
    const int announcements = 1000;
    for (int i = 0; i < announcements; ++i) {
        if (sim.announcements.table.Current >= sim.announcements.table.Count)
            sim.announcements.table.Current = 0;
        c.tapeButtons()[1]->click();
        stub.settle();
        // Let it reach the output before the next press cuts it.
        for (int wait = 0; wait < 400 && !speech.last->firstSoundAt(); ++wait)
            QThread::msleep(5);
        if (i == 49) {
            QCoreApplication::processEvents();
            afterFew = residentKb();
        }
    }
    QCoreApplication::processEvents();
    const long afterSpeech = residentKb();
    std::printf("announcements: %ld kB after 50, %ld kB after %d (%+ld kB)\n", afterFew, afterSpeech, announcements,
                afterSpeech - afterFew);
    ok = ok && afterSpeech - afterFew <= 2048;
    std::puts(ok ? "soak: memory stays level" : "soak: memory grows");
    return ok ? 0 : 1;
}
