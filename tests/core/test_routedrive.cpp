// SPDX-License-Identifier: GPL-3.0-or-later
// The drive of a trip on its timetable, through the session on the recording host: every
// step at its departure to the second, at each speed and past midnight, the announcements
// in order, "まもなく" before arrivals, pause and play, a refused route file, the fixed
// interval and a change of speed on the way.
#include <QtTest>

#include "core/farefile.h"
#include "core/session.h"
#include "text/sjis.h"
#include "tests/stub/stubhost.h"
#include "tests/stub/stubports.h"

namespace {

// Departure times as "hh:mm:ss"; each stop arrives 20 s before it departs, or when the
// one before left if that is later. The last stop's time is its departure as well.
using Times = QStringList;

qint64 ms(const QString& t) { return qint64(*parseRouteTime(t)) * 1000; }

int arrivalOf(const Times& t, int i) {
    const int dep = *parseRouteTime(t[i]);
    return i == 0 ? dep : qMax(*parseRouteTime(t[i - 1]), dep - 20);
}

struct Fixture {
    QTemporaryDir dir;
    Simulation sim;
    StubHost host;
    StubPorts rec{&host.log};
    Session session{sim, host.host(), {rec.panel, rec.console, rec.options}};
    RouteDrive& drive = session.drive();
    RouteState& route = sim.io.route;

    explicit Fixture(int stops) {
        std::vector<FareRecordBytes> recs;
        for (int n = 1; n <= stops; ++n) {
            FareRecordBytes r;
            r.name = sjis::encode(QStringLiteral("停%1").arg(n)).bytes;
            r.ticket = qint16(n);
            recs.push_back(r);
        }
        write(QStringLiteral("12.hy3"), encodeFareFile(recs));
        sim.options.fareFolder = dir.path();
        sim.options.announcementFolder = dir.path();
        session.tape().TapeInit();
    }
    void write(const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A route file of the fare file's stops with these departures.
    void writeTimes(const Times& departures, const QStringList& readings = {}) {
        RouteFile r;
        r.route = QStringLiteral("12");
        for (int i = 0; i < departures.size(); ++i) {
            RouteStop s;
            s.name = QStringLiteral("停%1").arg(i + 1);
            s.reading = readings.value(i);
            s.arrival = arrivalOf(departures, i);
            if (i + 1 < departures.size())
                s.departure = *parseRouteTime(departures[i]);
            r.stops.push_back(s);
        }
        write(QStringLiteral("12.route.toml"), writeRouteFile(r));
    }
    // "次は、停N です。" with step flag 1 for stops 2..n, after an optional greeting (flag 0).
    void writeAnnouncements(int stops, bool greeting) {
        QString text = greeting ? QStringLiteral("毎度ご乗車ありがとうございます。,0,0\r\n") : QString();
        for (int n = 2; n <= stops; ++n)
            text += QStringLiteral("次は、停%1です。,1,0\r\n").arg(n);
        write(QStringLiteral("12tp.csv"), sjis::encode(text).bytes);
    }
    void setRoute() {
        session.route().entry().routeDisplay = QStringLiteral("12");
        session.route().entry().sectionDisplay = QStringLiteral("1");
        session.route().RouteReset(1);
        host.advance(LampTestMs);
        host.log.clear();
    }
    struct Step {
        qint64 realMs;  // after play
        qint64 tripMs;
        int row;        // the row shown after it (1-based)
    };
    // Plays and runs the drive millisecond by millisecond until it stops, noting every
    // step (the first comes at once).
    QList<Step> playAndRun(qint64 limitMs = 4 * 3600 * 1000) {
        QList<Step> steps;
        const qint64 start = host.elapsedMs();
        int row = route.DataIndex;
        drive.play();
        if (route.DataIndex != row) {
            row = route.DataIndex;
            steps.append({0, drive.tripMs(), row + 1});
        }
        while (drive.state() == DriveState::Playing && host.elapsedMs() - start < limitMs) {
            host.advance(1);
            if (route.DataIndex != row) {
                row = route.DataIndex;
                steps.append({host.elapsedMs() - start, drive.tripMs(), row + 1});
            }
        }
        return steps;
    }
};

}  // namespace

class TestRouteDrive : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void stepsAtEveryDeparture_data();
    void stepsAtEveryDeparture();
    void greetingIsFollowedByTheFirstStep();
    void soonBeforeEachArrival();
    void soonTurnedOnOnTheWay();
    void pauseAndPlayFromTheStopShown();
    void refusedRouteFileRunsByHand_data();
    void refusedRouteFileRunsByHand();
    void fixedIntervalWithoutTimes_data();
    void fixedIntervalWithoutTimes();
    void speedChangesOnTheWay();
    void waitsForASynchronousStepSound();
    void pauseAndPlayWhileAnAnnouncementPlays();
};

void TestRouteDrive::stepsAtEveryDeparture_data() {
    QTest::addColumn<Times>("times");
    QTest::addColumn<int>("speed");
    QTest::addColumn<bool>("announcements");
    const Times morning{"08:00:30", "08:03:00", "08:04:10", "08:09:00", "08:15:00"};
    // A late trip on the 30-hour clock: 23:50 to 00:31 of the next morning.
    const Times night{"23:50:00", "23:58:40", "24:02:05", "24:19:59", "24:31:00"};
    QTest::newRow("x1, the fare data stepped") << morning << 0 << false;
    QTest::newRow("x2, by the announcements") << morning << 1 << true;
    QTest::newRow("x5 past midnight") << night << 2 << false;
    QTest::newRow("x10 past midnight, by the announcements") << night << 3 << true;
    QTest::newRow("x60 past midnight") << night << 4 << true;
    QTest::newRow("x60, one second apart") << Times{"08:00:00", "08:00:01", "08:00:02", "08:00:03", "08:00:04"} << 4 << false;
}

void TestRouteDrive::stepsAtEveryDeparture() {
    QFETCH(Times, times);
    QFETCH(int, speed);
    QFETCH(bool, announcements);
    Fixture f(int(times.size()));
    f.writeTimes(times);
    if (announcements)
        f.writeAnnouncements(int(times.size()), false);
    f.setRoute();
    QCOMPARE(f.drive.state(), DriveState::Ready);
    QVERIFY(f.drive.timetable());
    f.drive.setSpeed(speed);
    const QList<Fixture::Step> steps = f.playAndRun();
    // Every stop but the last departs once, at its time to the second, and the real time
    // is the timetable's at the speed chosen.
    const int factor = DriveSpeedFactors[speed];
    QCOMPARE(steps.size(), times.size() - 1);
    for (int k = 0; k < steps.size(); ++k) {
        QCOMPARE(steps[k].row, k + 2);
        QCOMPARE(routeTimeText(int(steps[k].tripMs / 1000)), times[k]);
        QCOMPARE(steps[k].tripMs % 1000, 0);
        const qint64 ideal = (ms(times[k]) - ms(times[0])) / factor;
        QVERIFY2(qAbs(steps[k].realMs - ideal) <= 2 + k, qPrintable(QStringLiteral("step %1 at %2 ms, not %3").arg(k).arg(steps[k].realMs).arg(ideal)));
    }
    // The drive ends by itself at the last stop's arrival.
    QCOMPARE(f.drive.state(), DriveState::Ended);
    QCOMPARE(f.drive.tripMs(), arrivalOf(times, int(times.size()) - 1) * qint64(1000));
    QCOMPARE(f.rec.console.drive.note, QStringLiteral("終点に着きました"));
    // The announcements came in their order, one at each departure.
    const QStringList spoken = f.host.log.filter(QRegularExpression(QStringLiteral("^speak ")));
    QStringList expected;
    if (announcements)
        for (int n = 2; n <= times.size(); ++n)
            expected << QStringLiteral("speak 次は、停%1です。").arg(n);
    QCOMPARE(spoken, expected);
    // The clock on the console never went back.
    int last = -1;
    for (const QString& line : f.host.log.filter(QStringLiteral("drive playing"))) {
        const int t = *parseRouteTime(line.section(QLatin1Char(' '), 3, 3));
        QVERIFY2(t >= last, qPrintable(line));
        last = t;
    }
}

void TestRouteDrive::greetingIsFollowedByTheFirstStep() {
    // Row 1 of the announcements greets without stepping: the first "次は" follows
    // DriveFollowSeconds later, and every later departure stays on its time.
    Fixture f(3);
    f.writeTimes({"08:00:00", "08:02:00", "08:05:00"});
    f.writeAnnouncements(3, true);
    f.setRoute();
    const QList<Fixture::Step> steps = f.playAndRun();
    QCOMPARE(steps.size(), 2);
    QCOMPARE(steps[0].tripMs, ms("08:00:00") + DriveFollowSeconds * 1000);
    QCOMPARE(steps[1].tripMs, ms("08:02:00"));
    QCOMPARE(f.host.log.filter(QRegularExpression(QStringLiteral("^speak "))),
             (QStringList{"speak 毎度ご乗車ありがとうございます。", "speak 次は、停2です。", "speak 次は、停3です。"}));
}

void TestRouteDrive::soonBeforeEachArrival() {
    Fixture f(4);
    // Stop 3 comes 25 s after stop 2 leaves: too short a hop for a "まもなく" 30 s before.
    f.writeTimes({"08:00:00", "08:02:00", "08:02:45", "08:06:00"}, {QString(), QString(), QString(), QStringLiteral("ていよん")});
    f.setRoute();
    f.drive.setSoon(true, 30);
    f.drive.setSpeed(4);
    f.playAndRun();
    QCOMPARE(f.drive.state(), DriveState::Ended);
    // Each "まもなく" with the clock it came at: the reading of stop 4 is spoken.
    QStringList soon;
    QString clock;
    for (const QString& line : f.host.log) {
        if (line.startsWith(QStringLiteral("drive playing")))
            clock = line.section(QLatin1Char(' '), 3, 3);
        if (line.startsWith(QStringLiteral("speak まもなく")))
            soon << clock + QLatin1Char(' ') + line.mid(6);
    }
    // Stop 2 arrives at 08:01:40, stop 4 at 08:05:40.
    QCOMPARE(soon, (QStringList{"08:01:10 まもなく、停2です。", "08:05:10 まもなく、ていよんです。"}));
    QCOMPARE(f.sim.options.drive.soon, qint16(1));
}

void TestRouteDrive::soonTurnedOnOnTheWay() {
    // At ×60 a wake comes every 12 s of the trip: "まもなく" checked between two of them
    // still comes on its second, not at the next wake.
    Fixture f(2);
    f.writeTimes({"08:00:00", "08:05:00"});
    f.setRoute();
    f.drive.setSpeed(4);
    f.drive.play();
    f.host.advance(4090);  // 08:04:05.4, the next wake at 08:04:12
    f.drive.setSoon(true, 30);
    f.host.log.clear();
    f.playAndRun();
    QString clock;
    QStringList soon;
    for (const QString& line : f.host.log) {
        if (line.startsWith(QStringLiteral("drive playing")))
            clock = line.section(QLatin1Char(' '), 3, 3);
        if (line.startsWith(QStringLiteral("speak まもなく")))
            soon << clock;
    }
    QCOMPARE(soon, QStringList{"08:04:10"});
}

void TestRouteDrive::pauseAndPlayFromTheStopShown() {
    Fixture f(4);
    f.writeTimes({"08:00:00", "08:01:00", "08:02:00", "08:03:00"});
    f.setRoute();
    f.drive.play();
    QCOMPARE(f.route.DataIndex, 1);  // the first stop departs at once
    f.host.advance(30000);
    f.drive.pause();
    QCOMPARE(f.drive.state(), DriveState::Ready);
    QCOMPARE(f.drive.tripMs(), ms("08:00:30"));
    // Paused, nothing moves however long it waits.
    f.host.advance(10 * 60 * 1000);
    QCOMPARE(f.route.DataIndex, 1);
    // A step by hand, then play: from the departure of the stop now shown.
    f.session.route().DataStep(1);
    QCOMPARE(f.route.DataIndex, 2);
    f.drive.play();
    QCOMPARE(f.route.DataIndex, 3);
    QCOMPARE(f.drive.tripMs(), ms("08:02:00"));
    f.host.advance(60000 - 20000);
    QCOMPARE(f.drive.state(), DriveState::Ended);
    QCOMPARE(f.rec.console.drive.clock, QStringLiteral("08:02:40"));
    // At the last stop play does nothing; a step back by hand (paused by the console)
    // makes it ready again.
    f.drive.play();
    QCOMPARE(f.drive.state(), DriveState::Ended);
    f.drive.pause();
    f.session.route().DataStep(0);
    QCOMPARE(f.drive.state(), DriveState::Ready);
    f.drive.play();
    QCOMPARE(f.route.DataIndex, 3);
    QCOMPARE(f.drive.tripMs(), ms("08:02:00"));
}

void TestRouteDrive::refusedRouteFileRunsByHand_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("note");
    const QByteArray head = "format = \"zelmora-route\"\nversion = 1\n";
    QTest::newRow("another name") << head + "[[stop]]\nname = \"停1\"\n[[stop]]\nname = \"停9\"\n[[stop]]\nname = \"停3\"\n"
                                  << "12.route.toml: 2 番目の停留所「停9」が運賃データの 2 行目「停2」と違います（手で進めてください）";
    QTest::newRow("fewer stops") << head + "[[stop]]\nname = \"停1\"\n"
                                 << "12.route.toml: 停留所が 1 あり、運賃データの 3 行と数が違います（手で進めてください）";
    QTest::newRow("times out of order")
        << head + "[[stop]]\nname = \"停1\"\ndeparture = \"08:00:00\"\n[[stop]]\nname = \"停2\"\narrival = \"07:00:00\"\n[[stop]]\nname = \"停3\"\n"
        << "12.route.toml: 8 行目: 2 番目の [[stop]] の arrival 07:00:00 が 5 行目の departure 08:00:00 より前です（手で進めてください）";
    QTest::newRow("30:00:00") << head + "[[stop]]\nname = \"停1\"\ndeparture = \"30:00:00\"\n"
                              << "12.route.toml: 5 行目: \"departure\" の 30:00:00 は 29:59:59 より後です。深夜の便は 24:00:00 から 29:59:59 で書きます（手で進めてください）";
    QTest::newRow("a wrong type") << head + "[[stop]]\nname = 1\n" << "12.route.toml: 4 行目: \"name\" は文字列 \"...\" で書きます（手で進めてください）";
}

void TestRouteDrive::refusedRouteFileRunsByHand() {
    QFETCH(QByteArray, file);
    QFETCH(QString, note);
    Fixture f(3);
    f.write(QStringLiteral("12.route.toml"), file);
    f.setRoute();
    // The route is set all the same, without its route file.
    QCOMPARE(f.route.DataCount, qint16(3));
    QCOMPARE(f.sim.routeFile.status, RouteFileStatus::Refused);
    QCOMPARE(f.drive.state(), DriveState::Off);
    QCOMPARE(f.rec.console.drive.note, note);
    QCOMPARE(f.rec.console.drive.clock, QString());
    f.drive.play();
    f.host.advance(10 * 60 * 1000);
    QCOMPARE(f.route.DataIndex, 0);
    f.session.route().DataStep(1);
    QCOMPARE(f.route.DataIndex, 1);
}

void TestRouteDrive::fixedIntervalWithoutTimes_data() {
    QTest::addColumn<bool>("routeFile");  // one without times, or none
    QTest::addColumn<int>("interval");
    QTest::addColumn<QString>("note");
    QTest::newRow("no route file, 10 s") << false << 10 << "経路ファイル 12.route.toml がありません。10 秒ごとに進みます";
    QTest::newRow("no times, 120 s") << true << 120 << "12.route.toml に時刻がありません。120 秒ごとに進みます";
    QTest::newRow("no route file, 5 s is 10 s") << false << 5 << "経路ファイル 12.route.toml がありません。10 秒ごとに進みます";
}

void TestRouteDrive::fixedIntervalWithoutTimes() {
    QFETCH(bool, routeFile);
    QFETCH(int, interval);
    QFETCH(QString, note);
    Fixture f(4);
    if (routeFile)
        f.write(QStringLiteral("12.route.toml"),
                writeRouteFile(RouteFile{{}, {}, {}, {}, {}, {{QStringLiteral("停1")}, {QStringLiteral("停2")}, {QStringLiteral("停3")}, {QStringLiteral("停4")}}}));
    f.setRoute();
    f.drive.setInterval(interval);
    QVERIFY(!f.drive.timetable());
    QCOMPARE(f.rec.console.drive.note, note);
    f.drive.setSpeed(1);
    const QList<Fixture::Step> steps = f.playAndRun();
    const int seconds = qMax(interval, DriveIntervalMin);
    QCOMPARE(steps.size(), 3);
    for (int k = 0; k < 3; ++k) {
        QCOMPARE(steps[k].tripMs, qint64(k) * seconds * 1000);
        QVERIFY(qAbs(steps[k].realMs - qint64(k) * seconds * 500) <= 2 + k);
    }
    QCOMPARE(f.drive.state(), DriveState::Ended);
    QCOMPARE(f.rec.console.drive.clock, routeTimeText(3 * seconds));
}

void TestRouteDrive::speedChangesOnTheWay() {
    Fixture f(3);
    f.writeTimes({"08:00:00", "08:10:00", "08:20:00"});
    f.setRoute();
    f.drive.play();
    f.host.advance(60000 + 500);  // a minute and a half-second of the trip at ×1
    f.drive.setSpeed(4);
    QCOMPARE(f.sim.options.drive.speed, qint16(4));
    // 539.5 s of timetable left to the next departure: 8.99 s at ×60.
    const qint64 changed = f.host.elapsedMs();
    while (f.route.DataIndex == 1)
        f.host.advance(1);
    QCOMPARE(f.drive.tripMs(), ms("08:10:00"));
    const qint64 real = f.host.elapsedMs() - changed;
    QVERIFY2(qAbs(real - 8992) <= 50, qPrintable(QString::number(real)));
}

void TestRouteDrive::waitsForASynchronousStepSound() {
    // A step sound that plays to its end holds the fare data: the next departure waits
    // for it and still steps once.
    Fixture f(3);
    f.writeTimes({"08:00:00", "08:01:00", "08:02:00"});
    f.sim.options.sound.stepFixed = QStringLiteral("step.wav");
    f.sim.options.sound.stepPlaying.choose(PlaySync);
    f.host.cueLengthMs = 15000;
    f.setRoute();
    const QList<Fixture::Step> steps = f.playAndRun();
    // The trip's clock stands while the sound plays: the next departure comes a minute
    // after the first step is over.
    QCOMPARE(steps.size(), 2);
    QCOMPARE(steps[0].realMs, 0);
    QCOMPARE(steps[1].tripMs, ms("08:01:00"));
    QVERIFY2(qAbs(steps[1].realMs - 75000) <= 2, qPrintable(QString::number(steps[1].realMs)));
    QCOMPARE(f.drive.state(), DriveState::Ended);
    QCOMPARE(f.host.log.filter(QStringLiteral("play S2")).size(), 2);
}

void TestRouteDrive::pauseAndPlayWhileAnAnnouncementPlays() {
    // A second click on play while the drive's own "送り" still plays its cue: the press
    // steps the fares when its cue is over, and the drive goes on from there on the
    // timetable. It used to press again at once, taking the next stop minutes early.
    Fixture f(4);
    f.writeTimes({"08:00:00", "08:05:00", "08:12:00", "08:16:00"});
    f.writeAnnouncements(4, false);
    f.sim.options.sound.announceFixed = QStringLiteral("cue.wav");
    f.sim.options.sound.announcePlaying.choose(PlaySync);
    f.host.cueLengthMs = 4000;
    f.setRoute();
    f.drive.play();
    QCOMPARE(f.route.DataIndex, 0);  // the cue plays before the step
    f.host.advance(1000);
    f.drive.pause();
    f.host.advance(500);
    f.drive.play();
    f.host.advance(2600);
    QCOMPARE(f.route.DataIndex, 1);  // the press begun before the pause is over
    f.host.advance(10000);
    QCOMPARE(f.route.DataIndex, 1);  // 停2 is shown until its departure at 08:05:00
    QCOMPARE(f.drive.state(), DriveState::Playing);
    while (f.route.DataIndex == 1 && f.host.elapsedMs() < 3600 * 1000)
        f.host.advance(1);
    QCOMPARE(f.drive.tripMs(), ms("08:05:00"));
    QCOMPARE(f.host.log.filter(QRegularExpression(QStringLiteral("^speak "))),
             (QStringList{"speak 次は、停2です。", "speak 次は、停3です。"}));
}

QTEST_GUILESS_MAIN(TestRouteDrive)
#include "test_routedrive.moc"
