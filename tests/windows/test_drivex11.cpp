// SPDX-License-Identifier: GPL-3.0-or-later
// The drive on a real X server with a window manager (run under Xvfb and openbox): a route
// with its route file is set on the keypad, the ">>" area's "運行" page is opened, ×60 and
// "▶ 運行" are pressed by the real mouse, and the panel steps through every stop at the
// timetable's departures of a trip past midnight, with the announcements in order; a hand
// "データ送り" pauses the drive and play goes on from the stop shown. Time is the
// recording host's, advanced by the test.
#include <QtTest>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>

#include "app/composition.h"
#include "controls/stopname/chimeictl.h"
#include "core/farefile.h"
#include "core/routefile.h"
#include "realclick.h"
#include "tests/stub/stubhost.h"
#include "text/sjis.h"

namespace {

// Departures of the trip, the last one its arrival.
const QStringList Times{"23:52:00", "23:58:30", "24:03:10", "24:11:00", "24:20:45", "24:26:00"};

qint64 ms(const QString& t) { return qint64(*parseRouteTime(t)) * 1000; }

struct Program {
    QTemporaryDir dir;
    StubHost stub;
    Simulation sim;
    std::unique_ptr<ZelmoraApp> app;
    bool ready = false;

    Program() {
        const int stops = int(Times.size());
        std::vector<FareRecordBytes> recs;
        RouteFile route;
        QString tape;
        for (int n = 1; n <= stops; ++n) {
            FareRecordBytes r;
            r.name = sjis::encode(QStringLiteral("停%1").arg(n)).bytes;
            r.ticket = qint16(n);
            r.values[0] = qint16(100 + 10 * n);
            recs.push_back(r);
            RouteStop s;
            s.name = QStringLiteral("停%1").arg(n);
            s.arrival = *parseRouteTime(Times[n - 1]) - (n == 1 ? 0 : 30);
            if (n < stops)
                s.departure = *parseRouteTime(Times[n - 1]);
            route.stops.push_back(s);
            if (n > 1)
                tape += QStringLiteral("次は、停%1です。,1,0\r\n").arg(n);
        }
        if (!write(QStringLiteral("6.hy3"), encodeFareFile(recs)) || !write(QStringLiteral("6.route.toml"), writeRouteFile(route)) ||
            !write(QStringLiteral("6tp.csv"), sjis::encode(tape).bytes))
            return;
        stub.logWaits = false;
        sim.options.fareFolder = dir.path();
        sim.options.announcementFolder = dir.path();
        app = std::make_unique<ZelmoraApp>(sim, stub.host());
        app->start();
        ready = QTest::qWaitForWindowExposed(&app->form1()) && QTest::qWaitForWindowExposed(&app->ctl());
        QTest::qWait(600);
    }
    bool write(const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }
    // Route 6 from section 1 on the keypad, by the real mouse, lamp test included.
    bool setRoute() {
        frmCtl& c = app->ctl();
        for (int key : {10, 6, 11, 1})
            if (!realClick(c.keypadKey(key)))
                return false;
        if (!realClick(c.resetButton(1)))
            return false;
        QElapsedTimer wait;
        wait.start();
        while (!app->route().busy() && wait.elapsed() < 5000)
            QTest::qWait(20);
        if (!app->route().busy())
            return false;
        stub.advance(LampTestMs);
        return true;
    }
    QString shownName() const {
        QString t;
        for (const ChimeiCtl_KX::DrawnCell& c : app->form1().ChimeiCtl()->drawnCells())
            t += c.text;
        return t;
    }
    // Advances the host's clock in steps of 50 ms until the shown row changes (or `limitMs`
    // passed), letting the windows paint; the trip time of the change, or -1.
    qint64 runToNextStep(qint64 limitMs) {
        const int row = sim.io.route.DataIndex;
        for (qint64 t = 0; t < limitMs && sim.io.route.DataIndex == row; t += 50) {
            stub.advance(50);
            QCoreApplication::processEvents();
        }
        return sim.io.route.DataIndex == row ? -1 : app->session().drive().tripMs();
    }
};

}  // namespace

class TestDriveX11 : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void playAtSixtyTimes();
};

void TestDriveX11::playAtSixtyTimes() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("needs xdotool");
    Program p;
    QVERIFY(p.ready);
    QVERIFY(p.setRoute());
    frmCtl& c = p.app->ctl();
    RouteDrive& drive = p.app->session().drive();
    RouteState& route = p.sim.io.route;
    QCOMPARE(route.DataCount, qint16(Times.size()));
    QCOMPARE(drive.state(), DriveState::Ready);

    // ">>", then the "運行" page in place of the preview.
    QVERIFY(realClick(c.previewToggle()));
    QTRY_VERIFY(c.drivePageButton()->isVisible());
    // The wider console moves left off the screen's edge once the window manager has it.
    const QPoint before = c.drivePageButton()->mapToGlobal(QPoint());
    QTest::qWait(500);
    QTRY_COMPARE_WITH_TIMEOUT(c.drivePageButton()->mapToGlobal(QPoint()).y(), before.y(), 2000);
    QVERIFY(realClick(c.drivePageButton()));
    QTRY_VERIFY(c.drivePage()->isVisible());
    QVERIFY(!c.previewPicture()->isVisible());
    QCOMPARE(c.driveNote()->text(), QStringLiteral("6.route.toml の時刻で運行します"));
    QCOMPARE(c.driveClock()->text(), Times[0]);

    QVERIFY(realClick(c.driveSpeedButtons()[4]));
    QTRY_COMPARE(p.sim.options.drive.speed, qint16(4));
    QVERIFY(realClick(c.drivePlayButton()));
    QTRY_COMPARE(drive.state(), DriveState::Playing);
    QCOMPARE(c.drivePlayButton()->text(), QStringLiteral("❚❚ 一時停止"));
    // The first stop departs at once: the panel shows the next stop.
    QCOMPARE(route.DataIndex, 1);
    QTRY_COMPARE(p.shownName(), QStringLiteral("停2"));

    // Two more departures on their times, 23:58:30 and 24:03:10, the clock showing them.
    for (int k = 1; k <= 2; ++k) {
        QCOMPARE(p.runToNextStep(20 * 60 * 1000 / 60), ms(Times[k]));
        QCOMPARE(c.driveClock()->text(), Times[k]);
        QTRY_COMPARE(p.shownName(), QStringLiteral("停%1").arg(k + 2));
    }

    // "データ送り" by hand pauses the drive; time passing moves nothing.
    QVERIFY(realClick(c.stepButton(1)));
    QTRY_COMPARE(route.DataIndex, 4);
    QCOMPARE(drive.state(), DriveState::Ready);
    QCOMPARE(c.drivePlayButton()->text(), QStringLiteral("▶ 運行"));
    QCOMPARE(p.runToNextStep(30000), -1);
    QCOMPARE(route.DataIndex, 4);

    // Play goes on from the stop shown, stop 5: it departs at once at 24:20:45.
    QVERIFY(realClick(c.drivePlayButton()));
    QTRY_COMPARE(route.DataIndex, 5);
    QCOMPARE(drive.tripMs(), ms(Times[4]));
    QTRY_COMPARE(p.shownName(), QStringLiteral("停6"));
    // At the last stop's arrival the drive ends by itself.
    for (int t = 0; t < 20000 && drive.state() == DriveState::Playing; t += 50) {
        p.stub.advance(50);
        QCoreApplication::processEvents();
    }
    QCOMPARE(drive.state(), DriveState::Ended);
    QCOMPARE(c.driveClock()->text(), QStringLiteral("24:25:30"));
    QCOMPARE(c.driveNote()->text(), QStringLiteral("終点に着きました"));
    QVERIFY(!c.drivePlayButton()->isEnabled());

    // The announcements, in order, one at each of the drive's departures. The hand step
    // moved the fares alone, so the last "送り" gave the next row, stop 5's.
    QStringList spoken = p.stub.log.filter(QRegularExpression(QStringLiteral("^speak ")));
    QCOMPARE(spoken, (QStringList{"speak 次は、停2です。", "speak 次は、停3です。", "speak 次は、停4です。", "speak 次は、停5です。"}));
    // The console's look with the page open, for the eye of whoever runs the test.
    if (!qEnvironmentVariableIsEmpty("ZELMORA_SHOTS"))
        c.grab().save(qEnvironmentVariable("ZELMORA_SHOTS") + QStringLiteral("/console-drive.png"));
}

QTEST_MAIN(TestDriveX11)
#include "test_drivex11.moc"
