// SPDX-License-Identifier: GPL-3.0-or-later
// Route setting, stepping, display clear and the keypad, against the recording host and
// the recording panel and console, which write into the same log.
#include <QtTest>

#include "core/farefile.h"
#include "core/routecontrol.h"
#include "text/sjis.h"
#include "tests/stub/stubhost.h"
#include "tests/stub/stubports.h"

namespace {

struct Fixture {
    QTemporaryDir dir;
    Simulation sim;
    StubHost host;
    StubPorts rec{&host.log};
    RouteControl control{{sim, rec.panel, rec.console, host.host()}};
    DataIo& io = sim.io;
    OptionValues& options = sim.options;

    // Route 12 with `rows` stops; value column 25 of row n holds sound selector n - 2.
    explicit Fixture(int rows = 5) {
        std::vector<FareRecordBytes> recs;
        for (int n = 1; n <= rows; ++n) {
            FareRecordBytes r;
            r.name = sjis::encode(QStringLiteral("停%1").arg(n)).bytes;
            r.ticket = static_cast<qint16>(n);
            for (int i = 0; i < 24; ++i)
                r.values[i] = static_cast<qint16>(10 * n + i);
            r.values[24] = static_cast<qint16>(n - 2);
            recs.push_back(r);
        }
        QFile f(dir.filePath(QStringLiteral("12.hy3")));
        f.open(QIODevice::WriteOnly);
        f.write(encodeFareFile(recs));
        f.close();
        options.fareFolder = dir.path();
        options.announcementFolder = dir.path();
        options.sound.routeSetting = QStringLiteral("route.wav");
        options.sound.reset = QStringLiteral("key.wav");
        options.sound.stepFixed = QStringLiteral("step.wav");
        options.sound.step = {QStringLiteral("s1.wav"), QStringLiteral("s2.mid"), QStringLiteral("s3.wav")};
    }
    void setRoute(const QString& route, const QString& section) {
        control.entry().routeDisplay = route;
        control.entry().sectionDisplay = section;
    }
    // A route setting from the keypad, lamp test included.
    void reset(const QString& route, const QString& section) {
        setRoute(route, section);
        control.RouteReset(1);
        host.advance(LampTestMs);
    }
    void writeAnnouncements(const QByteArray& text) {
        QFile f(dir.filePath(QStringLiteral("12tp.csv")));
        f.open(QIODevice::WriteOnly);
        f.write(text);
    }
};

}  // namespace

class TestRouteControl : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void entryTexts_data();
    void entryTexts();
    void keypad_data();
    void keypad();
    void resetSequence();
    void failedResetKeepsRouteAndState_data();
    void failedResetKeepsRouteAndState();
    void stepBounds_data();
    void stepBounds();
    void columnDrivenStepSound_data();
    void columnDrivenStepSound();
    void displayClear();
    void prefixFollowsTheRow();
    void announcementsLoadWithTheRoute_data();
    void announcementsLoadWithTheRoute();
    void synchronousStepWaitsForItsSound();
    void requestsWhileBusyAreIgnored_data();
    void requestsWhileBusyAreIgnored();
    void simulationsShareNothing();
    void failedSettingChangesNothing_data();
    void failedSettingChangesNothing();
    void pagesOfALongRoute_data();
    void pagesOfALongRoute();
    void pagesWaitWhileThePanelIsHeld_data();
    void pagesWaitWhileThePanelIsHeld();
};

void TestRouteControl::entryTexts_data() {
    QTest::addColumn<QList<int>>("routeLists");
    QTest::addColumn<QList<int>>("sectionLists");
    QTest::addColumn<QString>("route");
    QTest::addColumn<int>("section");
    QTest::newRow("all lists") << QList<int>{0, 0, 0, 1, 2} << QList<int>{0, 0, 1} << "00012" << 1;
    QTest::newRow("only the last two lists") << QList<int>{-1, -1, -1, 1, 2} << QList<int>{-1, 4, -1} << "12" << 4;
    QTest::newRow("section 000 is 1") << QList<int>{1, -1, -1, -1, -1} << QList<int>{0, 0, 0} << "1" << 1;
    QTest::newRow("section 999 is 300") << QList<int>{} << QList<int>{9, 9, 9} << "" << 300;
    QTest::newRow("no section is 1") << QList<int>{} << QList<int>{} << "" << 1;
}

void TestRouteControl::entryTexts() {
    QFETCH(QList<int>, routeLists);
    QFETCH(QList<int>, sectionLists);
    QFETCH(QString, route);
    QFETCH(int, section);
    RouteEntry e;
    for (int i = 0; i < routeLists.size(); ++i)
        e.routeLists[i] = routeLists[i];
    for (int i = 0; i < sectionLists.size(); ++i)
        e.sectionLists[i] = sectionLists[i];
    QCOMPARE(RouteControl::routeText(e, 0), route);
    QCOMPARE(int(RouteControl::startSection(RouteControl::sectionText(e, 0))), section);
}

void TestRouteControl::keypad_data() {
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("section");
    // The keypad starts in section mode.
    QTest::newRow("digits before 系統 go to the section") << QList<int>{1, 2} << "" << "12";
    QTest::newRow("route then section") << QList<int>{10, 0, 0, 0, 1, 2, 11, 0, 0, 1} << "00012" << "001";
    QTest::newRow("sixth route digit ignored") << QList<int>{10, 1, 2, 3, 4, 5, 6} << "12345" << "";
    QTest::newRow("fourth section digit ignored") << QList<int>{1, 2, 3, 4} << "" << "123";
    QTest::newRow("系統 empties the route display") << QList<int>{10, 7, 10, 8} << "8" << "";
}

void TestRouteControl::keypad() {
    QFETCH(QList<int>, keys);
    QFETCH(QString, route);
    QFETCH(QString, section);
    Fixture fx;
    for (int k : keys)
        fx.control.KeypadKey(k);
    QCOMPARE(fx.control.entry().routeDisplay, route);
    QCOMPARE(fx.control.entry().sectionDisplay, section);
    // Every key sounds, the ignored ones too.
    QCOMPARE(fx.host.log.count(QStringLiteral("play S1 key.wav async")), keys.size());
    // The displays show the entry after every key.
    QCOMPARE(fx.host.log.filter(QStringLiteral("keypad")).size(), keys.size());
    QCOMPARE(fx.host.log.last(), QStringLiteral("keypad %1-%2").arg(route, section));
}

void TestRouteControl::resetSequence() {
    Fixture fx;
    fx.rec.panel.mode = 2;
    fx.setRoute(QStringLiteral("00012"), QStringLiteral("002"));
    fx.control.RouteReset(1);
    // Up to the lamp test; then the program waits three seconds with every digit lit.
    const QStringList untilLamp{
        "play S1 route.wav async",
        // No announcement file for route 12: the group says so.
        "tape group 0", "tape buttons 0", "tape caption 音合使用不可",
        "tape status 放送データ 12tp.csv がないか、読めません。",
        "tsugiwa 0", "chimei 系統選別中", "tsugiwa 2",
        "busy 1", "reset 1", "wait 3000",
    };
    QCOMPARE(fx.host.log, untilLamp);
    QVERIFY(fx.rec.panel.lamp);
    fx.host.advance(LampTestMs - 1);
    QCOMPARE(fx.host.log, untilLamp);
    fx.host.advance(1);
    const QStringList afterLamp{
        "zero",
        "step 1", "clear 1",
        "tsugiwa 2",
        // DispData of row 2: the prefix goes on first, the stop name after it.
        "events", "preview clear", "tsugiwa -1", "chimei 停2",
        "busy 0",
    };
    QCOMPARE(fx.host.log.mid(untilLamp.size()), afterLamp);
    QVERIFY(fx.host.idle());
    QCOMPARE(fx.io.route.KeitouText, QStringLiteral("00012"));
    QCOMPARE(fx.io.route.StartKukan, qint16(2));
    QCOMPARE(fx.io.route.DataIndex, qint16(1));
    QCOMPARE(fx.io.route.KeptDate, QStringLiteral("12-20-2026"));
    // Cell 1 lies below the start section and keeps the 0 of the lamp test's end.
    QCOMPARE(fx.rec.panel.values.value(1), Value(0));
    QCOMPARE(fx.rec.panel.values.value(2), Value(21));
}

void TestRouteControl::failedResetKeepsRouteAndState_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing route") << "404" << "1" << "指定した系統のデータがありません...";
    QTest::newRow("section beyond the route") << "12" << "999"
                                              << "指定した区間はデータの数よりも多いです...\r\n  解決法：正しい区間を入力して下さい.";
}

void TestRouteControl::failedResetKeepsRouteAndState() {
    QFETCH(QString, route);
    QFETCH(QString, section);
    QFETCH(QString, message);
    Fixture fx;
    fx.reset(QStringLiteral("12"), QStringLiteral("3"));
    fx.host.log.clear();

    fx.setRoute(route, section);
    fx.control.RouteReset(1);
    QCOMPARE(fx.host.log.filter(QStringLiteral("report")), QStringList{QStringLiteral("report ") + message});
    // Nothing after the load runs: no lamp test, no button is disabled again.
    QVERIFY(fx.host.log.filter(QRegularExpression(QStringLiteral("^(reset|step|clear|chimei|busy|wait) .*"))).isEmpty());
    QVERIFY(!fx.control.busy());
    // The route, its section and its table stay as they were.
    QCOMPARE(fx.io.route.KeitouText, QStringLiteral("12"));
    QCOMPARE(fx.io.route.StartKukan, qint16(3));
    QCOMPARE(fx.io.route.DataIndex, qint16(2));
    QCOMPARE(fx.io.route.DataCount, qint16(5));
}

void TestRouteControl::stepBounds_data() {
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QString>("section");
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("index");
    QTest::newRow("no route, forward") << false << "1" << 1 << 0;
    QTest::newRow("no route, back") << false << "1" << 0 << 0;
    QTest::newRow("first row, back") << true << "1" << 0 << 0;
    QTest::newRow("forward") << true << "1" << 1 << 1;
    QTest::newRow("back") << true << "3" << 0 << 1;
    QTest::newRow("forward at the last row") << true << "4" << 1 << 4;
}

void TestRouteControl::stepBounds() {
    QFETCH(bool, loaded);
    QFETCH(QString, section);
    QFETCH(int, direction);
    QFETCH(int, index);
    Fixture fx;
    if (loaded) {
        fx.reset(QStringLiteral("12"), section);
        if (section == QLatin1String("4"))
            fx.control.DataStep(1);  // to the last row, 5
    }
    const int before = fx.io.route.DataIndex;
    fx.host.log.clear();
    fx.control.DataStep(direction);
    QCOMPARE(int(fx.io.route.DataIndex), index);
    if (index == before)
        QVERIFY2(fx.host.log.isEmpty(), qPrintable(fx.host.log.join(QLatin1Char('|'))));  // no sound, no redraw
    else
        QCOMPARE(fx.host.log.filter(QStringLiteral("chimei")), QStringList{QStringLiteral("chimei 停%1").arg(index + 1)});
}

void TestRouteControl::columnDrivenStepSound_data() {
    QTest::addColumn<int>("toRow");  // column 25 of row n holds n - 2
    QTest::addColumn<QString>("sound");
    QTest::newRow("value 1") << 3 << "play S2 s1.wav sync";
    QTest::newRow("value 2") << 4 << "play S2 s2.mid sync";
    QTest::newRow("value 3") << 5 << "play S2 s3.wav sync";
    QTest::newRow("value 4 is silent") << 6 << "";
    QTest::newRow("value 0 is silent") << 2 << "";
    QTest::newRow("value -1 is silent") << 1 << "";
}

void TestRouteControl::columnDrivenStepSound() {
    QFETCH(int, toRow);
    QFETCH(QString, sound);
    Fixture fx(7);
    fx.options.sound.stepChoice.choose(SoundByData);
    fx.options.sound.stepColumn.index = 24;
    fx.options.sound.stepPlaying.choose(PlaySync);
    // Step to the row before, then forward (or, for row 1, back from row 2).
    const bool back = toRow == 1;
    fx.reset(QStringLiteral("12"), QString::number(back ? 2 : toRow - 1));
    fx.host.log.clear();
    fx.control.DataStep(back ? 0 : 1);
    QCOMPARE(int(fx.io.route.DataIndex), toRow - 1);
    QCOMPARE(fx.host.log.filter(QStringLiteral("play")), sound.isEmpty() ? QStringList{} : QStringList{sound});
    // The panel changes either way, after the sound.
    fx.host.settle();
    QCOMPARE(fx.host.log.filter(QStringLiteral("chimei")).size(), 1);
}

void TestRouteControl::displayClear() {
    Fixture fx;
    fx.reset(QStringLiteral("12"), QStringLiteral("2"));
    fx.host.log.clear();
    fx.control.DisplayClear(true);
    QCOMPARE(fx.host.log, (QStringList{"chimei ", "reset 0", "clock stop", "input 0", "step 0", "tape group 0", "slider 0"}));
    fx.host.log.clear();
    fx.sim.announcements.SpeechAvailable = false;
    fx.control.DisplayClear(false);
    QCOMPARE(fx.host.log.mid(0, 5), (QStringList{"input 1", "step 1", "slider 1", "clock restart", "tape group 0"}));
    QCOMPARE(fx.host.log.last(), QStringLiteral("chimei 停2"));
    // With speech, the release gives back only what the last load made usable: here the
    // route had no announcement file.
    fx.control.DisplayClear(true);
    fx.sim.announcements.SpeechAvailable = true;
    fx.host.log.clear();
    fx.control.DisplayClear(false);
    QVERIFY(fx.host.log.contains(QStringLiteral("tape group 0")));
    fx.writeAnnouncements("a,0,0\r\n");
    fx.reset(QStringLiteral("12"), QStringLiteral("2"));
    fx.control.DisplayClear(true);
    fx.host.log.clear();
    fx.control.DisplayClear(false);
    QVERIFY(fx.host.log.contains(QStringLiteral("tape group 1")));
}

void TestRouteControl::prefixFollowsTheRow() {
    Fixture fx;
    fx.options.tsugiwaMode.index = 2;
    const auto lastName = [&] {
        // The prefix mode in force when the stop name was last set.
        qint16 mode = -9;
        QString name;
        for (const QString& l : fx.host.log) {
            if (l.startsWith(QLatin1String("tsugiwa ")))
                mode = static_cast<qint16>(l.mid(8).toInt());
            if (l.startsWith(QLatin1String("chimei ")))
                name = l.mid(7) + QStringLiteral("@%1").arg(mode);
        }
        return name;
    };
    fx.reset(QStringLiteral("12"), QStringLiteral("1"));
    QCOMPARE(lastName(), QStringLiteral("停1@0"));  // the first stop never carries 次は
    QCOMPARE(fx.rec.panel.mode, qint16(2));
    fx.control.DataStep(1);
    QCOMPARE(lastName(), QStringLiteral("停2@2"));
    fx.control.DataStep(0);
    QCOMPARE(lastName(), QStringLiteral("停1@0"));
    // A trip that starts at a later section shows its first stop with the prefix.
    fx.reset(QStringLiteral("12"), QStringLiteral("4"));
    QCOMPARE(lastName(), QStringLiteral("停4@2"));
}

void TestRouteControl::announcementsLoadWithTheRoute_data() {
    QTest::addColumn<QString>("os");
    QTest::addColumn<bool>("speech");
    QTest::addColumn<QByteArray>("file");  // empty: no file
    QTest::addColumn<QStringList>("group");
    QTest::addColumn<int>("count");
    const QString debian = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
    QTest::newRow("loaded with speech: group and buttons on")
        << debian << true << QByteArray("a,1,0\r\nb,0,0\r\n") << QStringList{"tape group 1", "tape buttons 1"} << 2;
    QTest::newRow("loaded without speech: group untouched") << debian << false << QByteArray("a,1,0\r\n") << QStringList{} << 1;
    QTest::newRow("failed with speech: group off") << debian << true << QByteArray() << QStringList{"tape group 0", "tape buttons 0"} << 0;
    QTest::newRow("failed without speech: group off") << debian << false << QByteArray() << QStringList{"tape group 0", "tape buttons 0"} << 0;
    // A damaged file is not half used: no row stays, the buttons go.
    QTest::newRow("number out of range: nothing usable")
        << debian << true << QByteArray("a,1,0\r\nb,70000,0\r\nc,0,0\r\n") << QStringList{"tape group 0", "tape buttons 0"} << 0;
    QTest::newRow("binary garbage: nothing usable")
        << debian << true << QByteArray("\x89PNG\r\n\x1A\n\x00\x00", 10) << QStringList{"tape group 0", "tape buttons 0"} << 0;
    QTest::newRow("Windows Vista reads nothing, group untouched")
        << QStringLiteral("Windows Vista") << true << QByteArray("a,1,0\r\n") << QStringList{} << 0;
}

void TestRouteControl::announcementsLoadWithTheRoute() {
    QFETCH(QString, os);
    QFETCH(bool, speech);
    QFETCH(QByteArray, file);
    QFETCH(QStringList, group);
    QFETCH(int, count);
    Fixture fx;
    fx.host.osName = os;
    fx.sim.announcements.SpeechAvailable = speech;
    if (!file.isEmpty())
        fx.writeAnnouncements(file);
    // The announcement file is found by the folder and the number without leading zeros.
    fx.reset(QStringLiteral("00012"), QStringLiteral("1"));
    QCOMPARE(fx.host.log.filter(QRegularExpression(QStringLiteral("^tape (group|buttons)"))), group);
    QCOMPARE(int(fx.sim.announcements.table.Count), count);
    QCOMPARE(int(fx.sim.announcements.table.Current), 0);
}

void TestRouteControl::synchronousStepWaitsForItsSound() {
    Fixture fx;
    fx.options.sound.stepPlaying.choose(PlaySync);
    fx.host.cueLengthMs = 700;
    fx.reset(QStringLiteral("12"), QStringLiteral("1"));
    fx.host.log.clear();
    fx.control.DataStep(1);
    // The sound plays to its end before the panel changes; the console is busy meanwhile.
    QCOMPARE(fx.host.log, (QStringList{"busy 1", "play S2 step.wav sync"}));
    QCOMPARE(fx.io.route.DataIndex, qint16(1));
    fx.host.advance(699);
    QCOMPARE(fx.host.log.size(), 2);
    fx.host.advance(1);
    QCOMPARE(fx.host.log.mid(2), (QStringList{"events", "preview clear", "tsugiwa -1", "chimei 停2", "busy 0"}));
    QCOMPARE(fx.rec.panel.values.value(1), Value(20));
    // Asynchronous: the panel changes at once while the sound plays.
    fx.options.sound.stepPlaying.choose(PlayAsync);
    fx.host.log.clear();
    fx.control.DataStep(1);
    // Nothing waits, so the console never shows itself busy.
    QCOMPARE(fx.host.log, (QStringList{"play S2 step.wav async", "events", "preview clear", "tsugiwa -1", "chimei 停3"}));
    QVERIFY(fx.host.idle());
}

void TestRouteControl::pagesOfALongRoute_data() {
    QTest::addColumn<int>("layout");
    QTest::addColumn<int>("rows");  // the route's stops; stop n has ticket n
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("mark");
    QTest::newRow("26 tickets on pages") << int(TicketLayout::Pages) << 26 << 2 << "1/2";
    QTest::newRow("49 tickets on pages") << int(TicketLayout::Pages) << 49 << 3 << "1/3";
    // A route that fits never turns a page, and no page mark shows.
    QTest::newRow("24 tickets on pages") << int(TicketLayout::Pages) << 24 << 1 << "";
    QTest::newRow("26 tickets, standard layout") << int(TicketLayout::Standard) << 26 << 1 << "";
}

void TestRouteControl::pagesOfALongRoute() {
    QFETCH(int, layout);
    QFETCH(int, rows);
    QFETCH(int, pages);
    QFETCH(QString, mark);
    Fixture fx(rows);
    fx.options.tickets.layout = ticketLayoutFromNumber(layout);
    fx.options.tickets.pageSeconds = 3;
    fx.reset(QStringLiteral("12"), QStringLiteral("1"));
    QCOMPARE(fx.control.pages(), pages);
    QCOMPARE(fx.rec.panel.pageMark, mark);
    QCOMPARE(fx.rec.panel.values.value(24), Value(10 + 23));
    if (pages == 1) {
        QVERIFY(fx.host.idle());
        return;
    }
    // Stop 5, then page 2 after the page's seconds: cell 1 shows ticket 25 (its column
    // holds the stop number less 2), the cells past ticket 26... their own columns (0).
    for (int i = 0; i < 4; ++i)
        fx.control.DataStep(1);
    fx.host.log.clear();
    fx.host.advance(2999);
    QCOMPARE(fx.control.page(), 0);
    fx.host.advance(1);
    QCOMPARE(fx.control.page(), 1);
    QCOMPARE(fx.rec.panel.pageMark, QStringLiteral("2/%1").arg(pages));
    QVERIFY(fx.host.log.contains(QStringLiteral("label texts 0 0 from 25")));
    QCOMPARE(fx.rec.panel.values.value(1), Value(3));
    QCOMPARE(fx.rec.panel.values.value(2), Value(0));
    // A turn writes the cells alone: the stop name, the preview and the events stay.
    QCOMPARE(fx.host.log.filter(QRegularExpression(QStringLiteral("^(chimei|tsugiwa|events|preview)"))), QStringList{});
    // A step shows the new row on the page that is up.
    fx.control.DataStep(1);
    QCOMPARE(fx.control.page(), 1);
    QCOMPARE(fx.rec.panel.values.value(1), Value(4));
    // Round the pages and back to the first.
    fx.host.advance(3000 * (pages - 1));
    QCOMPARE(fx.control.page(), 0);
    QCOMPARE(fx.rec.panel.pageMark, QStringLiteral("1/%1").arg(pages));
    QCOMPARE(fx.rec.panel.values.value(1), Value(60));
    // A new route setting starts again at the first page.
    fx.host.advance(3000);
    QCOMPARE(fx.control.page(), 1);
    fx.reset(QStringLiteral("12"), QStringLiteral("1"));
    QCOMPARE(fx.control.page(), 0);
    QCOMPARE(fx.rec.panel.values.value(1), Value(10));
}

void TestRouteControl::pagesWaitWhileThePanelIsHeld_data() {
    QTest::addColumn<QString>("hold");
    QTest::addColumn<int>("untilTurn");  // from the check, when the first free turn comes
    // Pages of 2 s from a setting at 0 s; the panel is held from 1 s, checked at 3 s.
    QTest::newRow("display cleared, released at 3 s") << "clear" << 1000;
    QTest::newRow("a 5 s synchronous step sound") << "sync" << 3000;
    // A new setting starts its pages again: its first turn is 2 s after its lamp test.
    QTest::newRow("the lamp test of a new setting") << "lamp" << 3000;
}

void TestRouteControl::pagesWaitWhileThePanelIsHeld() {
    QFETCH(QString, hold);
    QFETCH(int, untilTurn);
    Fixture fx(26);
    fx.options.tickets.layout = TicketLayout::Pages;
    fx.options.tickets.pageSeconds = 2;
    fx.reset(QStringLiteral("12"), QStringLiteral("1"));
    fx.host.advance(1000);
    if (hold == QLatin1String("clear")) {
        fx.control.DisplayClear(true);
    } else if (hold == QLatin1String("sync")) {
        fx.options.sound.stepPlaying.choose(PlaySync);
        fx.host.cueLengthMs = 5000;
        fx.control.DataStep(1);
    } else {
        fx.setRoute(QStringLiteral("12"), QStringLiteral("1"));
        fx.control.RouteReset(1);
    }
    fx.host.log.clear();
    fx.host.advance(2000);
    QCOMPARE(fx.control.page(), 0);
    QCOMPARE(fx.host.log.filter(QStringLiteral("label texts")), QStringList{});
    // The turn comes at the next period once the panel is free.
    if (hold == QLatin1String("clear"))
        fx.control.DisplayClear(false);
    fx.host.advance(untilTurn - 1);
    QCOMPARE(fx.control.page(), 0);
    fx.host.advance(1);
    QCOMPARE(fx.control.page(), 1);
}

void TestRouteControl::requestsWhileBusyAreIgnored_data() {
    QTest::addColumn<QString>("during");  // what runs: "lamp" or "sound"
    QTest::addColumn<QString>("request");
    QTest::newRow("reset pressed again during the lamp test") << "lamp" << "reset";
    QTest::newRow("step during the lamp test") << "lamp" << "step";
    QTest::newRow("display clear during the lamp test") << "lamp" << "clear";
    QTest::newRow("step during a synchronous step sound") << "sound" << "step";
    QTest::newRow("reset during a synchronous step sound") << "sound" << "reset";
}

void TestRouteControl::requestsWhileBusyAreIgnored() {
    QFETCH(QString, during);
    QFETCH(QString, request);
    Fixture fx;
    fx.options.sound.stepPlaying.choose(PlaySync);
    fx.reset(QStringLiteral("12"), QStringLiteral("1"));
    fx.host.log.clear();
    if (during == QLatin1String("lamp")) {
        fx.setRoute(QStringLiteral("12"), QStringLiteral("2"));
        fx.control.RouteReset(1);
    } else {
        fx.control.DataStep(1);
    }
    QVERIFY(fx.control.busy());
    const int before = fx.host.log.size();
    // A held key or a second click: twenty times over.
    for (int i = 0; i < 20; ++i) {
        if (request == QLatin1String("reset"))
            fx.control.RouteReset(1);
        else if (request == QLatin1String("step"))
            fx.control.DataStep(1);
        else
            fx.control.DisplayClear(true);
    }
    QCOMPARE(fx.host.log.size(), before);
    fx.host.settle();
    // One setting or step, and one panel update that shows one row.
    QCOMPARE(fx.host.log.filter(QStringLiteral("chimei 停")), QStringList{QStringLiteral("chimei 停2")});
    QCOMPARE(fx.io.route.DataIndex, qint16(1));
    QVERIFY(!fx.control.busy());
    QCOMPARE(fx.host.log.last(), QStringLiteral("busy 0"));
}

void TestRouteControl::failedSettingChangesNothing_data() {
    QTest::addColumn<bool>("fareBad");
    QTest::addColumn<bool>("tapeBad");
    QTest::addColumn<bool>("changes");  // the new route is set
    QTest::newRow("neither bad: the new route and its announcements") << false << false << true;
    QTest::newRow("announcements bad: the route is set, no announcement usable") << false << true << true;
    QTest::newRow("fare file bad: nothing changes") << true << false << false;
    QTest::newRow("both bad: nothing changes") << true << true << false;
}

void TestRouteControl::failedSettingChangesNothing() {
    QFETCH(bool, fareBad);
    QFETCH(bool, tapeBad);
    QFETCH(bool, changes);
    Fixture fx;
    fx.sim.announcements.SpeechAvailable = true;
    fx.writeAnnouncements("一,1,0\r\n二,1,0\r\n三,0,0\r\n");
    fx.reset(QStringLiteral("12"), QStringLiteral("2"));
    fx.control.DataStep(1);
    fx.sim.announcements.table.Current = 2;
    // Route 34: a four-stop fare file and two announcements, either of them damaged.
    std::vector<FareRecordBytes> recs;
    for (int n = 1; n <= 4; ++n) {
        FareRecordBytes r;
        r.name = sjis::encode(QStringLiteral("別%1").arg(n)).bytes;
        recs.push_back(r);
    }
    QByteArray fare = encodeFareFile(recs);
    if (fareBad)
        fare.truncate(fare.size() - 100);  // the last record runs past the end
    QFile f(fx.dir.filePath(QStringLiteral("34.hy3")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(fare);
    f.close();
    QFile t(fx.dir.filePath(QStringLiteral("34tp.csv")));
    QVERIFY(t.open(QIODevice::WriteOnly));
    t.write(tapeBad ? QByteArray("a,1,0\r\nb,99999,0\r\n") : QByteArray("a,1,0\r\nb,0,0\r\n"));
    t.close();

    const FareTable tableBefore = fx.io.table;
    const RouteState routeBefore = fx.io.route;
    const AnnouncementTable tapeBefore = fx.sim.announcements.table;
    fx.host.log.clear();
    fx.setRoute(QStringLiteral("34"), QStringLiteral("1"));
    fx.control.RouteReset(1);
    fx.host.settle();
    if (!changes) {
        // Table, route state, announcements, the group and the panel: all as they were.
        QVERIFY(fx.io.table == tableBefore);
        QCOMPARE(fx.io.route.KeitouText, routeBefore.KeitouText);
        QCOMPARE(fx.io.route.StartKukan, routeBefore.StartKukan);
        QCOMPARE(fx.io.route.DataIndex, routeBefore.DataIndex);
        QCOMPARE(fx.io.route.DataCount, routeBefore.DataCount);
        QCOMPARE(fx.sim.announcements.table.Count, tapeBefore.Count);
        QCOMPARE(fx.sim.announcements.table.Current, tapeBefore.Current);
        QCOMPARE(fx.sim.announcements.table.Text(1), tapeBefore.Text(1));
        QCOMPARE(fx.host.log.filter(QRegularExpression(QStringLiteral("^(tape|chimei|reset|zero) "))), QStringList{});
        QCOMPARE(fx.host.log.filter(QStringLiteral("report")).size(), 1);
        return;
    }
    QCOMPARE(fx.io.route.KeitouText, QStringLiteral("34"));
    QCOMPARE(fx.io.route.DataCount, qint16(4));
    QCOMPARE(fx.host.log.last(), QStringLiteral("busy 0"));
    QVERIFY(fx.host.log.contains(QStringLiteral("chimei 別1")));
    if (tapeBad) {
        QCOMPARE(fx.sim.announcements.table.Count, 0);
        QVERIFY(fx.host.log.contains(QStringLiteral("tape buttons 0")));
        QVERIFY(fx.host.log.filter(QStringLiteral("tape status")).first().contains(QStringLiteral("34tp.csv の 2 行目")));
    } else {
        QCOMPARE(fx.sim.announcements.table.Count, 2);
        QCOMPARE(fx.sim.announcements.table.Current, 0);
        QVERIFY(fx.host.log.contains(QStringLiteral("tape buttons 1")));
    }
}

void TestRouteControl::simulationsShareNothing() {
    Fixture a, b;
    a.reset(QStringLiteral("12"), QStringLiteral("3"));
    a.control.DataStep(1);
    QCOMPARE(a.io.route.DataIndex, qint16(3));
    QCOMPARE(b.io.route.DataCount, qint16(0));
    QCOMPARE(b.io.route.KeitouText, QString());
    QCOMPARE(b.io.table, FareTable());
    QVERIFY(b.host.log.isEmpty());
    b.reset(QStringLiteral("12"), QStringLiteral("1"));
    QCOMPARE(a.io.route.DataIndex, qint16(3));
    QCOMPARE(b.io.route.DataIndex, qint16(0));
}

QTEST_GUILESS_MAIN(TestRouteControl)
#include "test_routecontrol.moc"
