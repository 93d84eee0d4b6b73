// SPDX-License-Identifier: GPL-3.0-or-later
// The announcement controls: TapeInit, the "送り" / "戻し" / "■" / "調整" buttons, on the
// recording host, with the recording console and a fare stepper writing into the host's log.
#include <QWidget>
#include <QtTest>

#include "core/bilingual.h"
#include "core/tapecontrol.h"
#include "tests/stub/stubhost.h"
#include "tests/stub/stubports.h"

namespace {

// Steps at once and logs it; counts the busy state.
struct RecordingStepper : FareStepper {
    // Keeps a reference to the caller's list, so that list must outlive the stepper. In Rig it is
    // the host's log, which puts steps, cues and speech into one ordered sequence.
    explicit RecordingStepper(QStringList& l) : log(l) {}
    QStringList& log;
    // A count, not a flag: busy() stays true until each hold() has been matched by a release().
    int held = 0;
    bool busy() const override { return held > 0; }
    void hold() override { ++held; }
    void release() override { --held; }
    // Counted here instead of logged, so the wait display doesn't disturb the expected log
    // sequences.
    int waits = 0;
    void showWaiting() override { ++waits; }
    void stepFor(int direction, std::function<void()> done) override {
        // The entry is written before done() runs, so anything the continuation logs comes after
        // it. Only the direction is recorded, 1 for "送り" and 0 for "戻し"; no fare data moves.
        log << QStringLiteral("DataStep %1").arg(direction);
        done();
    }
};

// Rows as "Text|StepFlag|SoundFlag".
AnnouncementTable tableOf(const QStringList& rows) {
    AnnouncementTable t;
    for (const QString& r : rows) {
        const QStringList f = r.split(QLatin1Char('|'));
        // value() yields an empty string for a missing field and toInt() turns that into 0, so a
        // row of text alone gets both flags 0.
        t.rows.push_back(Announcement{f.value(0), qint16(f.value(1).toInt()), qint16(f.value(2).toInt())});
    }
    // Count is kept apart from the vector and has to be set to match it. Current is left at its
    // default; the tests that start mid-table set it themselves.
    t.Count = qint32(t.rows.size());
    return t;
}

// The pieces of one TapeControl, all logging into the host's log.
struct Rig {
    // Declaration order matters: members are built from top to bottom, and the ports, the stepper
    // and the tape all take references or pointers to members above them. The host owns the log,
    // so it comes first and is destroyed last.
    StubHost host;
    Simulation sim;
    StubPorts ports{&host.log};
    RecordingStepper stepper{host.log};
    TapeControl tape{sim, host.host(), ports.console, stepper};
    SoundOptions& sound = sim.options.sound;
};

}  // namespace

// Lets QVariant carry the type, which addColumn and QFETCH need. It has to stand outside the
// anonymous namespace and ahead of the first use as a column type.
Q_DECLARE_METATYPE(BilingualOptions)

class TestTape : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test finds tests through the private slots. A slot named like a test plus "_data" runs
    // first, and the test is then called once per row it added.
    void tapeInit_data();
    void tapeInit();
    void presses_data();
    void presses();
    void synchronousCueHoldsTheConsole();
    void speechFailureStillSteps();
    void stopButton();
    void adjustButton();
    void releaseEndsSpeech();
    void englishTexts_data();
    void englishTexts();
    void englishFollowsTheJapanese_data();
    void englishFollowsTheJapanese();
};

void TestTape::tapeInit_data() {
    QTest::addColumn<QString>("os");
    QTest::addColumn<bool>("engineStarts");
    QTest::addColumn<bool>("available");
    QTest::addColumn<QStringList>("log");
    QTest::newRow("engine starts") << "Debian GNU/Linux 12 (bookworm)" << true << true
                                   << QStringList{"create engine", "tape group 1", "tape caption 音合使用可"};
    // No message: the group just stays as it was at start.
    QTest::newRow("engine cannot start") << "Debian GNU/Linux 12 (bookworm)" << false << false
                                         << QStringList{"create engine", "tape caption 音合使用不可", "tape group 0"};
    // engineStarts is true here, yet "create engine" is missing from the expected log: the system
    // name alone decides, before any attempt to create the engine.
    QTest::newRow("Windows Vista never starts it") << "Windows Vista" << true << false
                                                   << QStringList{"tape caption 音合使用不可", "tape group 0"};
}

void TestTape::tapeInit() {
    QFETCH(QString, os);
    QFETCH(bool, engineStarts);
    QFETCH(bool, available);
    QFETCH(QStringList, log);
    Rig rig;
    // Both settings have to be in place before TapeInit, whose result depends on them.
    rig.host.osName = os;
    rig.host.speechStarts = engineStarts;
    rig.tape.TapeInit();
    QCOMPARE(rig.sim.announcements.SpeechAvailable, available);
    QCOMPARE(rig.tape.engine() != nullptr, available);
    // The whole list is compared, so an extra, missing or reordered entry fails the row.
    QCOMPARE(rig.host.log, log);
}

void TestTape::presses_data() {
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<bool>("byFlag");
    QTest::addColumn<bool>("synchronous");
    QTest::addColumn<QString>("fixed");
    QTest::addColumn<QString>("presses");  // N "送り", B "戻し"
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<int>("current");

    const QStringList three{"一|1|1", "二|0|2", "三|1|3"};
    // Order within one press: cue sound (to its end), then the speech, then the data step.
    QTest::newRow("first 送り speaks row 1 after its cue")
        << three << false << true << "fixed.wav" << "N"
        << QStringList{"play S3 fixed.wav sync", "stop", "speak 一", "DataStep 1"} << 1;
    // "N" moves to row 1 and logs DataStep 1. "B" can't go below row 1, so there is no cue and no
    // speech and Current stays 1, but row 1 has step flag 1 and DataStep 0 follows.
    QTest::newRow("戻し at row 1 says nothing, steps back when row 1 steps")
        << three << false << true << "fixed.wav" << "N B"
        << QStringList{"play S3 fixed.wav sync", "stop", "speak 一", "DataStep 1", "DataStep 0"} << 1;
    // From Current 0, "B" lands on row 1 and steps back without speaking. "N" then goes on to row
    // 2, whose step flag is 0, so no DataStep follows its speech.
    QTest::newRow("戻し before any 送り sets row 1 silently")
        << three << false << true << "fixed.wav" << "B N"
        << QStringList{"DataStep 0", "play S3 fixed.wav sync", "stop", "speak 二"} << 2;
    // The fourth press finds Current already at 3: no stop or speak is logged, only a second
    // DataStep 1 because row 3 has step flag 1.
    QTest::newRow("送り at the last row says nothing but steps when it steps")
        << three << false << true << "" << "N N N N"
        << QStringList{"stop", "speak 一", "DataStep 1", "stop", "speak 二", "stop", "speak 三", "DataStep 1",
                       "DataStep 1"}
        << 3;
    QTest::newRow("送り at the last row without step flag does nothing")
        << QStringList{"一|1|1", "二|0|2"} << false << true << "" << "N N N"
        << QStringList{"stop", "speak 一", "DataStep 1", "stop", "speak 二"} << 2;
    // The fixed sound is for stepping forward only; a step back goes by the row's flag.
    QTest::newRow("empty fixed box: 送り silent cue, 戻し plays the flag sound")
        << three << false << true << "" << "N N B"
        << QStringList{"stop", "speak 一", "DataStep 1", "stop", "speak 二", "play S2 f1.wav sync", "stop",
                       "speak 一", "DataStep 0"}
        << 1;
    // The row moved to decides, not the row left: going from 3 to 2 plays f2.wav for sound flag 2,
    // and no DataStep 0 follows because row 2 has step flag 0, although row 3 has 1.
    QTest::newRow("戻し ignores the fixed sound")
        << three << false << true << "fixed.wav" << "N N N B"
        << QStringList{"play S3 fixed.wav sync", "stop", "speak 一", "DataStep 1",
                       "play S3 fixed.wav sync", "stop", "speak 二",
                       "play S3 fixed.wav sync", "stop", "speak 三", "DataStep 1",
                       "play S2 f2.wav sync", "stop", "speak 二"}
        << 2;
    // With sound by data the fixed name is ignored and flags 1 to 3 pick from the three announce
    // sounds, so flag 3 gives f3.mid. All step flags are 0, hence no DataStep.
    QTest::newRow("sound by flag: 0 and 4 play none, the text is still spoken")
        << QStringList{"一|0|0", "二|0|4", "三|0|3"} << true << true << "fixed.wav" << "N N N"
        << QStringList{"stop", "speak 一", "stop", "speak 二", "play S3 f3.mid sync", "stop", "speak 三"} << 3;
    QTest::newRow("asynchronous cue plays under the speech")
        << three << true << false << "" << "N N"
        << QStringList{"play S3 f1.wav async", "stop", "speak 一", "DataStep 1", "play S3 f2.wav async", "stop",
                       "speak 二"}
        << 2;
    QTest::newRow("no announcements loaded: nothing happens")
        << QStringList{} << false << true << "fixed.wav" << "N B N" << QStringList{} << 0;
}

void TestTape::presses() {
    QFETCH(QStringList, rows);
    QFETCH(bool, byFlag);
    QFETCH(bool, synchronous);
    QFETCH(QString, fixed);
    QFETCH(QString, presses);
    QFETCH(QStringList, log);
    QFETCH(int, current);

    Rig rig;
    // Runs before the log is cleared below, so the entries from creating the engine stay out of
    // the expected sequences.
    rig.tape.TapeInit();
    rig.sim.announcements.table = tableOf(rows);
    rig.sound.announceChoice.choose(byFlag ? SoundByData : SoundAlways);
    rig.sound.announcePlaying.choose(synchronous ? PlaySync : PlayAsync);
    rig.sound.announceFixed = fixed;
    rig.sound.announce = {QStringLiteral("f1.wav"), QStringLiteral("f2.wav"), QStringLiteral("f3.mid")};
    rig.host.log.clear();
    for (const QString& p : presses.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (p == QLatin1String("N"))
            rig.tape.NextClicked();
        else
            rig.tape.BackClicked();
        // A synchronous cue is waited for; the speech and the step follow its end.
        rig.host.settle();
        QVERIFY(!rig.stepper.busy());
    }
    QCOMPARE(rig.host.log, log);
    QCOMPARE(rig.sim.announcements.table.Current, current);
}

void TestTape::synchronousCueHoldsTheConsole() {
    Rig rig;
    rig.tape.TapeInit();
    rig.sim.announcements.table = tableOf({"一|1|1"});
    // Only the file name is set; the fixed choice and synchronous playing expected below come from
    // the default options.
    rig.sound.announceFixed = QStringLiteral("fixed.wav");
    rig.host.cueLengthMs = 800;
    rig.host.log.clear();
    rig.tape.NextClicked();
    QCOMPARE(rig.host.log, QStringList{"play S3 fixed.wav sync"});
    QVERIFY(rig.stepper.busy());
    QCOMPARE(rig.stepper.waits, 1);  // the console shows the wait
    // A second press while the cue plays is not a second announcement.
    rig.tape.NextClicked();
    rig.tape.BackClicked();
    // One millisecond short of the 800 ms cue: the log must still hold the cue alone. The next
    // millisecond ends it and lets the speech and the step through.
    rig.host.advance(799);
    QCOMPARE(rig.host.log.size(), 1);
    rig.host.advance(1);
    // The single DataStep 1 also shows that the presses during the cue were dropped, not queued.
    // With row 1 at step flag 1, a queued "送り" would add another DataStep 1 and a queued "戻し" a
    // DataStep 0.
    QCOMPARE(rig.host.log, (QStringList{"play S3 fixed.wav sync", "stop", "speak 一", "DataStep 1"}));
    QVERIFY(!rig.stepper.busy());
    QCOMPARE(rig.sim.announcements.table.Current, 1);
}

void TestTape::speechFailureStillSteps() {
    Rig rig;
    // Makes speaking this one text fail; it has to equal the row's text below.
    rig.host.failOn = QStringList{QStringLiteral("一")};
    rig.tape.TapeInit();
    rig.sim.announcements.table = tableOf({"一|1|0"});
    rig.host.log.clear();
    rig.tape.NextClicked();
    // Status -1 after speak makes the engine stop; the step still moves the fare data.
    QCOMPARE(rig.host.log, (QStringList{"stop", "speak 一", "stop", "DataStep 1"}));
    QCOMPARE(rig.sim.announcements.table.Current, 1);
}

void TestTape::stopButton() {
    Rig rig;
    // The empty log also shows that building a Rig records nothing by itself.
    rig.tape.StopClicked();  // no engine yet: nothing
    QCOMPARE(rig.host.log, QStringList{});
    rig.tape.TapeInit();
    rig.host.log.clear();
    rig.tape.StopClicked();
    QCOMPARE(rig.host.log, QStringList{"stop"});
}

void TestTape::adjustButton() {
    Rig rig;
    rig.tape.TapeInit();
    rig.host.log.clear();
    QWidget owner;
    rig.tape.AdjustClicked(&owner);
    QCOMPARE(rig.host.log, QStringList{"dialog 音声の調節 owned"});
}

void TestTape::releaseEndsSpeech() {
    Rig rig;
    rig.tape.TapeInit();
    rig.sim.announcements.table = tableOf({"一|1|0", "二|1|0"});
    rig.host.log.clear();
    rig.tape.TapeRelease();
    QCOMPARE(rig.host.log, QStringList{"released"});
    QVERIFY(!rig.tape.engine());
    // Pressing on after the engine is gone speaks nothing and breaks nothing.
    rig.tape.NextClicked();
    rig.tape.StopClicked();
    rig.tape.AdjustClicked(nullptr);
    // The one step comes from "送り" reaching row 1, which has step flag 1. Without an engine there
    // is no stop or speak entry, and the stop and adjust buttons leave no trace.
    QCOMPARE(rig.host.log, (QStringList{"released", "DataStep 1"}));
}


namespace {

// Three stops, the second without an English name.
RouteFile threeStops(const QString& headsignEn = QStringLiteral("Chuo Hospital")) {
    RouteFile r;
    r.headsign = QStringLiteral("中央病院");
    // Held apart from the last stop's own English name, so a test can blank the destination while
    // stop 3 keeps "Chuo Hospital".
    r.headsignEn = headsignEn;
    // The third initializer is the stop's English name; it is left empty for the second stop.
    r.stops = {RouteStop{QStringLiteral("市役所前"), {}, QStringLiteral("Shiyakusho-mae"), {}, {}, {}},
               RouteStop{QStringLiteral("北浜"), {}, {}, {}, {}, {}},
               RouteStop{QStringLiteral("中央病院"), {}, QStringLiteral("Chuo Hospital"), {}, {}, {}}};
    return r;
}

// Turns on both the line and the speech but leaves nextTemplate at its default, which produces the
// "The next stop is ..." texts expected below.
BilingualOptions bilingualOn() {
    BilingualOptions o;
    o.line = 1;
    o.speech = 1;
    return o;
}

}  // namespace

void TestTape::englishTexts_data() {
    QTest::addColumn<bool>("withRoute");
    QTest::addColumn<BilingualOptions>("options");
    QTest::addColumn<QString>("headsignEn");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("announcement");
    const BilingualOptions on = bilingualOn();
    QTest::newRow("first stop: the name alone, the destination")
        << true << on << "Chuo Hospital" << 1 << "Shiyakusho-mae" << "This bus is bound for Chuo Hospital.";
    QTest::newRow("a later stop") << true << on << "Chuo Hospital" << 3 << "Next Chuo Hospital"
                                  << "The next stop is Chuo Hospital.";
    // Never a made-up English name: a stop without one has none on the line or in speech.
    QTest::newRow("a stop without an English name") << true << on << "Chuo Hospital" << 2 << "" << "";
    // The missing destination silences only the greeting; the line needs just the stop's name and
    // still shows it.
    QTest::newRow("no English destination: no greeting") << true << on << "" << 1 << "Shiyakusho-mae" << "";
    QTest::newRow("no route file") << false << on << "Chuo Hospital" << 3 << "" << "";
    QTest::newRow("options off") << true << BilingualOptions{} << "Chuo Hospital" << 3 << "" << "";
    BilingualOptions lineOnly;
    lineOnly.line = 1;
    // The line and the speech are switched independently: speech stays at its default here, so the
    // announcement is empty.
    QTest::newRow("the line alone") << true << lineOnly << "Chuo Hospital" << 3 << "Next Chuo Hospital" << "";
    BilingualOptions own = on;
    own.nextTemplate = QStringLiteral("Next, {name_en}. Bound for {headsign_en}.");
    // Both placeholders are filled, here with the same name since stop 3 is also the destination.
    // The line text stays as it was, so the template affects the speech only.
    QTest::newRow("a template of one's own") << true << own << "Chuo Hospital" << 3 << "Next Chuo Hospital"
                                             << "Next, Chuo Hospital. Bound for Chuo Hospital.";
    BilingualOptions empty = on;
    empty.nextTemplate.clear();
    QTest::newRow("an empty template says nothing") << true << empty << "Chuo Hospital" << 3 << "Next Chuo Hospital" << "";
    // Rows count from 1, so with three stops row 4 is the first one out of range and must give
    // empty texts.
    QTest::newRow("past the last row") << true << on << "Chuo Hospital" << 4 << "" << "";
}

void TestTape::englishTexts() {
    QFETCH(bool, withRoute);
    QFETCH(BilingualOptions, options);
    QFETCH(QString, headsignEn);
    QFETCH(int, row);
    const RouteFile route = threeStops(headsignEn);
    // A null pointer stands for having no route file; both functions have to accept it.
    const RouteFile* r = withRoute ? &route : nullptr;
    QTEST(englishLineText(r, options, row), "line");
    QTEST(englishAnnouncement(r, options, row), "announcement");
}

void TestTape::englishFollowsTheJapanese_data() {
    QTest::addColumn<int>("rowShown");  // the fare row on the panel before the press, 1-based
    QTest::addColumn<bool>("forward");
    QTest::addColumn<int>("current");   // the announcement row before the press
    QTest::addColumn<QStringList>("speech");
    // Row 1 greets at the first stop (no step), rows 2 and 3 step to their stop.
    QTest::newRow("the greeting at the first stop")
        << 1 << true << 0
        << QStringList{"speak このバスは中央病院行きです。", "speak en This bus is bound for Chuo Hospital."};
    // Current goes from 2 to 3, whose step flag is 1, so the fare row will move from 2 to 3 and
    // the English text must name stop 3.
    QTest::newRow("送り to a stop with an English name")
        << 2 << true << 2 << QStringList{"speak 次は、中央病院です。", "speak en The next stop is Chuo Hospital."};
    // Announcement 2 steps the fare row from 1 to 2. That stop has no English name, so only the
    // Japanese is spoken.
    QTest::newRow("送り to a stop without one") << 1 << true << 1 << QStringList{"speak 次は、北浜です。"};
    // "戻し" says the row before and steps back to its stop, which has no English name;
    // the stop shown before the press has one, and is not what the speech is about.
    QTest::newRow("戻し back to a stop without one") << 3 << false << 3 << QStringList{"speak 次は、北浜です。"};
}

void TestTape::englishFollowsTheJapanese() {
    QFETCH(int, rowShown);
    QFETCH(bool, forward);
    QFETCH(int, current);
    QFETCH(QStringList, speech);
    Rig rig;
    rig.sim.announcements.table = tableOf({QStringLiteral("このバスは中央病院行きです。|0|0"),
                                           QStringLiteral("次は、北浜です。|1|0"),
                                           QStringLiteral("次は、中央病院です。|1|0")});
    rig.sim.announcements.table.Current = current;
    rig.sim.io.route.DataCount = 3;
    // DataIndex counts from 0, so row 2 is stored as 1. The recording stepper never changes it, so
    // the right English text can only come from working out ahead which row the step will reach.
    rig.sim.io.route.DataIndex = qint16(rowShown - 1);
    rig.sim.routeFile.status = RouteFileStatus::Read;
    rig.sim.routeFile.route = threeStops();
    rig.sim.options.bilingual = bilingualOn();
    rig.tape.TapeInit();
    rig.host.log.clear();
    if (forward)
        rig.tape.NextClicked();
    else
        rig.tape.BackClicked();
    QStringList spoken;
    // Keeps the Japanese and the "speak en" entries in their order and drops the stop and DataStep
    // ones. as_const keeps the loop from detaching the list.
    for (const QString& line : std::as_const(rig.host.log))
        if (line.startsWith(QLatin1String("speak")))
            spoken << line;
    QCOMPARE(spoken, speech);
}

// Creates the application object, which the QWidget in adjustButton needs, and runs the slots. The
// moc include after it is required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestTape)
#include "test_tapecontrol.moc"
