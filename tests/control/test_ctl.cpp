// SPDX-License-Identifier: GPL-3.0-or-later
// zelmora-ctl against a control server over a session on the recording stubs: its
// commands, output and exit codes, with no program, with control off, and watch.
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QtTest>

#include "control/controlname.h"
#include "control/controlserver.h"
#include "core/farefile.h"
#include "core/session.h"
#include "core/settingsfile.h"
#include "text/sjis.h"
#include "tests/stub/stubhost.h"
#include "tests/stub/stubports.h"

namespace {

// Runs the command-line tool as a child process against a control server living in this test
// process, then compares its exit code and both output streams. A Rig builds a fresh session from
// a fare file it writes itself, and its server listens on a socket in a temporary folder. Tool and
// server depend on each other: the child gets an answer while the test's event loop turns, so
// waiting goes through finish(). ctl() normally starts the tool and waits for it; given a process
// by the caller it returns at once, which lets watch stay connected while further commands run.
const QString kCtl = QStringLiteral(ZELMORA_CTL);

struct Rig {
    Rig() : server(session) {
        std::vector<FareRecordBytes> recs;
        for (int n = 1; n <= 8; ++n) {
            FareRecordBytes r;
            r.name = sjis::encode(QStringLiteral("停%1").arg(n)).bytes;
            r.ticket = static_cast<qint16>(n);
            // Fares encode their stop: stop n gets 10n to 10n + 23, so stop 2 holds 20 to 43. A
            // wrong row or a shifted column therefore shows in the expected output.
            for (int i = 0; i < 24; ++i)
                r.values[i] = static_cast<qint16>(10 * n + i);
            recs.push_back(r);
        }
        // This is the one fare file in the folder. Route 12 finds it, while route 99 in the table
        // below has none and is refused.
        QFile f(dir.filePath(QStringLiteral("12.hy3")));
        f.open(QIODevice::WriteOnly);
        f.write(encodeFareFile(recs));
        f.close();
        sim.options.fareFolder = dir.path();
        sim.options.announcementFolder = dir.path();
        // The options port hands out the address of sim.options, so this must be set, with the
        // folders filled in, before the session starts.
        ports.options.values = &sim.options;
        session.start();
        // A socket path inside this Rig's own temporary folder keeps it apart from other Rigs and
        // from an installed program.
        name = QDir(dir.path()).filePath(QStringLiteral("control"));
        server.listen(name, true);
    }

    struct Run {
        // Stays -1 in the result returned for a process that was started but not waited for, so it
        // can't be mistaken for success.
        int code = -1;
        QString out, err;
    };
    // Runs the tool, the event loop serving it meanwhile; a lamp test it starts is over
    // at once.
    Run ctl(const QStringList& args, bool withSocket = true, QProcess* started = nullptr) {
        QProcess p;
        QProcess& proc = started ? *started : p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The tool gets an empty runtime folder, so a run without --socket does not meet sockets
        // lying in the user's real one.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        proc.setProcessEnvironment(env);
        // The socket option goes in front of the arguments, so the row with no command still gives
        // the tool a socket and fails for the lack of a command alone.
        proc.start(kCtl, withSocket ? QStringList{QStringLiteral("--socket"), name} + args : args);
        if (started)
            return {};
        return finish(proc);
    }
    Run finish(QProcess& proc) {
        QTest::qWaitFor(
            [&] {
                // Time on the stub host moves when told to. Without this push a lamp test would
                // keep the session busy for as long as the tool runs.
                if (session.route().busy())
                    host.advance(LampTestMs);
                return proc.state() == QProcess::NotRunning;
            },
            20000);
        return {proc.exitCode(), QString::fromUtf8(proc.readAllStandardOutput()),
                QString::fromUtf8(proc.readAllStandardError())};
    }

    // Members are built in this order and destroyed in reverse. The session takes sim, host and
    // ports, and the server takes the session, so each must stay below what it uses.
    QTemporaryDir dir, runtime;
    StubHost host;
    StubPorts ports{&host.log};
    Simulation sim;
    Session session{sim, host.host(), {ports.panel, ports.console, ports.options}};
    ControlServer server;
    QString name;
};

}  // namespace

class TestCtl : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void commands_data();
    void commands();
    void noProgram();
    void controlOff();
    void watchPrintsOneEventPerStep();
};

// The expected codes fall into groups: 0 for a command carried out, 1 for one that was refused or
// failed, 2 for a faulty command line. Codes 3 and 4 have their own tests further down.
void TestCtl::commands_data() {
    QTest::addColumn<QString>("before");  // "route": route 12 from section 1 set first
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("out");  // a line of standard output, or empty
    QTest::addColumn<QString>("err");  // a part of standard error, or empty

    QTest::newRow("hello") << "" << QStringList{"hello"} << 0 << "zelmora " ZELMORA_VERSION " protocol 1" << "";
    QTest::newRow("state before a route") << "" << QStringList{"state"} << 0 << "row 0" << "";
    QTest::newRow("step before a route") << "" << QStringList{"step"} << 1 << ""
                                         << "zelmora-ctl: 系統が設定されていません（unusable）";
    QTest::newRow("route 12 1") << "" << QStringList{"route", "12", "1"} << 0 << "" << "";
    QTest::newRow("route of a missing file") << "" << QStringList{"route", "99", "1"} << 1 << "" << "（refused）";
    QTest::newRow("state after steps") << "route" << QStringList{"state"} << 0 << "name 停1" << "";
    QTest::newRow("state's fares") << "route" << QStringList{"state"} << 0
                                   << "fares 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32 33"
                                   << "";
    QTest::newRow("state as JSON") << "route" << QStringList{"state", "--json"} << 0 << "" << "";
    QTest::newRow("step") << "route" << QStringList{"step"} << 0 << "" << "";
    // The argument looks like an option because of its dash but must be read as the step
    // direction.
    QTest::newRow("step -1 is no option") << "route" << QStringList{"step", "-1"} << 0 << "" << "";
    QTest::newRow("late night") << "route" << QStringList{"late-night", "on"} << 0 << "" << "";
    // An unknown backlight name exits 1 with a reason code, whereas "clear maybe" below is a usage
    // error with exit 2.
    QTest::newRow("backlight refused by name") << "" << QStringList{"backlight", "on4"} << 1 << ""
                                               << "（bad_value）";
    // The answer is compared as a whole line, so the echoed id, the key order and the spacing all
    // count.
    QTest::newRow("raw") << "" << QStringList{"raw", R"({"hello":1,"id":"x"})"} << 0
                         << R"({"id":"x","ok":true,"protocol":1,"zelmora":")" ZELMORA_VERSION R"("})" << "";
    QTest::newRow("raw drive") << "" << QStringList{"raw", R"({"drive":{"play":true}})"} << 1 << "" << "";
    QTest::newRow("raw not JSON") << "" << QStringList{"raw", "step"} << 1 << "" << "";
    QTest::newRow("no command") << "" << QStringList{} << 2 << "" << "コマンドがありません";
    QTest::newRow("unknown command") << "" << QStringList{"jump"} << 2 << "" << "不明なコマンド jump";
    QTest::newRow("route without digits") << "" << QStringList{"route"} << 2 << "" << "引数の数";
    QTest::newRow("step 2") << "" << QStringList{"step", "2"} << 2 << "" << "1 か -1";
    QTest::newRow("clear maybe") << "" << QStringList{"clear", "maybe"} << 2 << "" << "on か off";
    QTest::newRow("unknown option") << "" << QStringList{"--fast", "state"} << 2 << "" << "不明なオプション --fast";
    QTest::newRow("count not a number") << "" << QStringList{"--count", "x", "watch"} << 2 << "" << "--count";
}

void TestCtl::commands() {
    QFETCH(QString, before);
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, out);
    QFETCH(QString, err);
    Rig rig;
    if (before == QLatin1String("route"))
        QCOMPARE(rig.ctl({"route", "12", "1"}).code, 0);
    const Rig::Run r = rig.ctl(args);
    QVERIFY2(r.code == code, qPrintable(QStringLiteral("%1: %2%3").arg(r.code).arg(r.out, r.err)));
    // Splitting first makes this a match of a complete line: "row 0" would not be satisfied by
    // "row 01".
    if (!out.isEmpty())
        QVERIFY2(r.out.split(QLatin1Char('\n')).contains(out), qPrintable(r.out));
    if (!err.isEmpty())
        QVERIFY2(r.err.contains(err), qPrintable(r.err));
    if (args == QStringList{"state", "--json"})
        QVERIFY(r.out.startsWith(QLatin1String("{")) && r.out.contains(QLatin1String("\"row\":1")));
    // The code check leaves out the step rows that are meant to fail. Starting from section 1, a
    // plain step ends at index 1 and step -1 ends at index 0.
    if (args.value(0) == QLatin1String("step") && code == 0)
        QCOMPARE(rig.sim.io.route.DataIndex, qint16(args.size() == 1 ? 1 : 0));
    // Holds for each row, refused commands included: nothing was logged as a report on the stubs.
    QCOMPARE(rig.host.log.filter(QStringLiteral("report")).size(), 0);
}

void TestCtl::noProgram() {
    Rig rig;
    // Closing the server leaves the session alive but nobody listening at the path the tool is
    // given, which must give exit 3.
    rig.server.close();
    const Rig::Run named = rig.ctl({"state"});
    QCOMPARE(named.code, 3);
    QVERIFY(named.err.contains(QStringLiteral("Zelmora が起動していません")));
    // Without --socket: nothing in the runtime folder and no program.
    const Rig::Run plain = rig.ctl({"state"}, false);
    // Exit 4 is the answer controlOff() expects when a single-instance socket responds, so here it
    // means a real program is running and the case can't be tested.
    if (plain.code == 4)
        QSKIP("a Zelmora of this build folder runs");
    QCOMPARE(plain.code, 3);
}

void TestCtl::controlOff() {
    // A program of the tool's own settings folder that does not listen for control: its
    // single-instance socket is there, its control socket is not.
    const QString folder = settingsFolderFor(QFileInfo(kCtl).absolutePath());
    const QString instance = QStringLiteral("zelmora-") + instanceKey(folder);
    {
        // Probing comes before removeServer() below, which would otherwise take the socket away
        // from a running program.
        QLocalSocket probe;
        probe.connectToServer(instance);
        if (probe.waitForConnected(200))
            QSKIP("a Zelmora of this build folder runs");
    }
    QLocalServer program;
    QLocalServer::removeServer(instance);  // left by a program that is gone: none answered
    QVERIFY(program.listen(instance));
    Rig rig;
    // The Rig's server is listening too, but without --socket the tool isn't told of it and has to
    // find the instance socket by itself.
    const Rig::Run r = rig.ctl({"step"}, false);
    QCOMPARE(r.code, 4);
    QVERIFY(r.err.contains(QStringLiteral("外部からの操作を許可していません")));
}

void TestCtl::watchPrintsOneEventPerStep() {
    Rig rig;
    QCOMPARE(rig.ctl({"route", "12", "1"}).code, 0);
    QProcess watch;
    rig.ctl({"watch", "--count", "3"}, true, &watch);
    QVERIFY(watch.waitForStarted());
    // A started process is not yet a subscribed one. Steps made before the subscription would go
    // unseen, and watch would wait for a third event that never comes.
    QVERIFY(QTest::qWaitFor([&] { return rig.server.subscriberCount() == 1; }, 10000));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(rig.ctl({"step"}).code, 0);
    // Watch ends by itself after its third event, so no kill is needed and its exit code can be
    // checked.
    const Rig::Run r = rig.finish(watch);
    QCOMPARE(r.code, 0);
    // The list must match exactly and in order: the starting stop 1 is not printed, and each step
    // adds one line.
    QCOMPARE(r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
             QStringList({"stop 2 停2 20 21 22 23 24 25 26 27 28 29 30 31 32 33 34 35 36 37 38 39 40 41 42 43",
                          "stop 3 停3 30 31 32 33 34 35 36 37 38 39 40 41 42 43 44 45 46 47 48 49 50 51 52 53",
                          "stop 4 停4 40 41 42 43 44 45 46 47 48 49 50 51 52 53 54 55 56 57 58 59 60 61 62 63"}));
}

QTEST_GUILESS_MAIN(TestCtl)
#include "test_ctl.moc"
