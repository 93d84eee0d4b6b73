// The announcement controls: TapeInit, the "送り" / "戻し" / "■" / "調整" buttons, with a
// recording media service, speech engine, group and fare stepper writing into one log.
#include <QWidget>
#include <QtTest>

#include "recordinggroup.h"
#include "sound/tape.h"
#include "soundfixtures.h"

using namespace fixtures;

namespace {

// The tape keeps a pointer to this object, so a test can still change values after the tape has
// been built.
struct Options : AnnouncementOptions {
    PreAnnouncementSound values;
    PreAnnouncementSound preAnnouncementSound() const override { return values; }
};

// Logs the direction as a number: 1 goes with a step forward, 0 with a step back. The log is held
// by reference and must outlive the stepper.
struct RecordingStepper : DataStepper {
    explicit RecordingStepper(QStringList& log) : m_log(log) {}
    void DataStep(int direction) override { m_log << QStringLiteral("DataStep %1").arg(direction); }
    QStringList& m_log;
};

// Rows as "Text|StepFlag|SoundFlag".
AnnouncementTable tableOf(const QStringList& rows) {
    AnnouncementTable t;
    for (const QString& r : rows) {
        const QStringList f = r.split(QLatin1Char('|'));
        // value() gives an empty string for a missing field, so a short row ends up with flags of
        // 0.
        t.rows.push_back(Announcement{f.value(0), qint16(f.value(1).toInt()), qint16(f.value(2).toInt())});
    }
    // Count is a field of its own and does not follow rows, so it has to be set after the last row
    // is added.
    t.Count = qint32(t.rows.size());
    return t;
}

}  // namespace

// All doubles of a test write into one list, so a single comparison checks both what happened and
// in which order across sound, speech, group and data step.
class TestTape : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;

    // The pieces of one MTape, all logging into `log`.
    struct Rig {
        // Declared first because the members below hold references to it. It is also destroyed
        // last, so an engine that is released together with the tape can still write its entry.
        QStringList log;
        RecordingMedia media{log, true};
        SoundPlayer player{media, QStringLiteral("zelmora")};
        RecordingGroup group{log};
        RecordingStepper stepper{log};
        Options options;
        AnnouncementData data;
        // Texts the speech engine shall fail on. It is handed over when the engine is created, so
        // tests fill it before TapeInit.
        QStringList failOn;
        int created = 0;
        // The factory captures this, so a Rig must stay where it was built. It runs during
        // TapeInit; until then the tape has no engine.
        MTape tape{data, player, [this]() -> std::unique_ptr<SpeechEngine> {
                       ++created;
                       return std::make_unique<RecordingSpeech>(log, failOn);
                   }};
        Rig() {
            // A fixed system name keeps the result independent of the machine that runs the tests.
            data.osName = [] { return QStringLiteral("Debian GNU/Linux 12 (bookworm)"); };
            data.group = &group;
            tape.setOptions(&options);
            tape.setStepper(&stepper);
        }
    };
    // An empty name means no sound and must stay empty; filePath would turn it into the path of
    // the folder.
    QString sound(const QString& name) const { return name.isEmpty() ? name : m_dir.filePath(name); }

private Q_SLOTS:
    void initTestCase();
    void tapeInit_data();
    void tapeInit();
    void presses_data();
    void presses();
    void speechFailureStillSteps();
    void stopButton();
    void adjustButton();
    void releaseEndsSpeech();
};

void TestTape::initTestCase() {
    QVERIFY(m_dir.isValid());
    // The media service only records what it is asked to play, so four bytes are enough as
    // content.
    for (const char* name : {"fixed.wav", "f1.wav", "f2.wav", "f3.mid"})
        QVERIFY(writeFile(m_dir.filePath(QString::fromLatin1(name)), QByteArray("RIFF")));
}

void TestTape::tapeInit_data() {
    QTest::addColumn<QString>("os");
    QTest::addColumn<bool>("engineStarts");
    QTest::addColumn<bool>("available");
    QTest::addColumn<QStringList>("log");
    QTest::newRow("engine starts") << "Debian GNU/Linux 12 (bookworm)" << true << true
                                   << QStringList{"group on", "caption 音合使用可"};
    // No message: the group just stays as it was at start.
    QTest::newRow("engine cannot start") << "Debian GNU/Linux 12 (bookworm)" << false << false
                                         << QStringList{"caption 音合使用不可", "group off"};
    // The engine could start here, but the system name alone decides: the result equals that of a
    // failed start.
    QTest::newRow("Windows Vista never starts it") << "Windows Vista" << true << false
                                                   << QStringList{"caption 音合使用不可", "group off"};
}

// Builds its own objects instead of a Rig, because the system name and the success of the factory
// change from row to row.
void TestTape::tapeInit() {
    QFETCH(QString, os);
    QFETCH(bool, engineStarts);
    QFETCH(bool, available);
    QFETCH(QStringList, log);
    QStringList actual;
    RecordingGroup group(actual);
    RecordingMedia media(actual);
    SoundPlayer player(media, QStringLiteral("zelmora"));
    AnnouncementData data;
    data.osName = [os] { return os; };
    data.group = &group;
    int created = 0;
    MTape tape(data, player, [&]() -> std::unique_ptr<SpeechEngine> {
        ++created;
        return engineStarts ? std::make_unique<RecordingSpeech>(actual) : nullptr;
    });
    tape.TapeInit();
    QCOMPARE(data.SpeechAvailable, available);
    QCOMPARE(tape.engine() != nullptr, available);
    QCOMPARE(actual, log);
    // Tells a refused start from a failed one: both leave no engine, but on Windows Vista the
    // factory may not even be called.
    QCOMPARE(created, os == QLatin1String("Windows Vista") ? 0 : 1);
}

void TestTape::presses_data() {
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<bool>("byFlag");
    QTest::addColumn<bool>("synchronous");
    QTest::addColumn<QString>("fixed");
    QTest::addColumn<QString>("presses");  // N "送り", B "戻し"
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<int>("current");

    // Rows 1 and 3 move the fare data, row 2 does not. The sound flags 1, 2 and 3 pick f1.wav,
    // f2.wav and f3.mid.
    const QStringList three{"一|1|1", "二|0|2", "三|1|3"};
    // Order within one press: cue sound (to its end), then the speech, then the data step.
    QTest::newRow("first 送り speaks row 1 after its cue")
        << three << false << true << "fixed.wav" << "N"
        << QStringList{"play fixed.wav zelmoraS3 wait", "stop", "speak 一", "DataStep 1"} << 1;
    // The position stays at 1, so nothing is played or spoken, yet the flag of row 1 still sends
    // DataStep 0.
    QTest::newRow("戻し at row 1 says nothing, steps back when row 1 steps")
        << three << false << true << "fixed.wav" << "N B"
        << QStringList{"play fixed.wav zelmoraS3 wait", "stop", "speak 一", "DataStep 1", "DataStep 0"} << 1;
    // From position 0 the step back lands on row 1 without cue or speech. The following 送り
    // therefore speaks row 2, not row 1.
    QTest::newRow("戻し before any 送り sets row 1 silently")
        << three << false << true << "fixed.wav" << "B N"
        << QStringList{"DataStep 0", "play fixed.wav zelmoraS3 wait", "stop", "speak 二"} << 2;
    // The fourth press finds no further row: the position stays 3 and only the step flag of the
    // last row takes effect.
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
        << QStringList{"stop", "speak 一", "DataStep 1", "stop", "speak 二", "play f1.wav zelmoraS2 wait", "stop",
                       "speak 一", "DataStep 0"}
        << 1;
    // Going from row 3 to row 2 sends no DataStep: the row arrived at decides, and row 2 has step
    // flag 0.
    QTest::newRow("戻し ignores the fixed sound")
        << three << false << true << "fixed.wav" << "N N N B"
        << QStringList{"play fixed.wav zelmoraS3 wait", "stop", "speak 一", "DataStep 1",
                       "play fixed.wav zelmoraS3 wait", "stop", "speak 二",
                       "play fixed.wav zelmoraS3 wait", "stop", "speak 三", "DataStep 1",
                       "play f2.wav zelmoraS2 wait", "stop", "speak 二"}
        << 2;
    // With byFlag set the fixed sound is ignored. There are three flag sounds, so 0 and 4 match
    // none of them, while 3 picks the last.
    QTest::newRow("sound by flag: 0 and 4 play none, the text is still spoken")
        << QStringList{"一|0|0", "二|0|4", "三|0|3"} << true << true << "fixed.wav" << "N N N"
        << QStringList{"stop", "speak 一", "stop", "speak 二", "play f3.mid zelmoraS3 wait", "stop", "speak 三"} << 3;
    // Without "wait" in the log the player does not hold up the press until the cue has ended.
    QTest::newRow("asynchronous cue plays under the speech")
        << three << true << false << "" << "N N"
        << QStringList{"play f1.wav zelmoraS3", "stop", "speak 一", "DataStep 1", "play f2.wav zelmoraS3", "stop",
                       "speak 二"}
        << 2;
    // With no rows the position stays 0 and neither button reaches sound, speech or fare data.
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
    rig.tape.TapeInit();
    rig.data.table = tableOf(rows);
    rig.options.values.byFlag = byFlag;
    rig.options.values.synchronous = synchronous;
    rig.options.values.fixedSound = sound(fixed);
    rig.options.values.flagSounds = {sound("f1.wav"), sound("f2.wav"), sound("f3.mid")};
    // Drops the group and caption entries from TapeInit, so that only the presses are compared.
    rig.log.clear();
    for (const QString& p : presses.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (p == QLatin1String("N"))
            rig.tape.NextClicked();
        else
            rig.tape.BackClicked();
    }
    QCOMPARE(rig.log, log);
    QCOMPARE(rig.data.table.Current, current);
}

// The sound flag is 0, so no cue appears in the log. The first "stop" belongs to the normal start
// of speaking, the second follows the failure.
void TestTape::speechFailureStillSteps() {
    Rig rig;
    rig.failOn = QStringList{QStringLiteral("一")};
    rig.tape.TapeInit();
    rig.data.table = tableOf({"一|1|0"});
    rig.log.clear();
    rig.tape.NextClicked();
    // Status -1 after speak makes the engine stop; the step still moves the fare data.
    QCOMPARE(rig.log, (QStringList{"stop", "speak 一", "stop", "DataStep 1"}));
    QCOMPARE(rig.data.table.Current, 1);
}

void TestTape::stopButton() {
    Rig rig;
    rig.tape.StopClicked();  // no engine yet: nothing
    QCOMPARE(rig.log, QStringList{});
    rig.tape.TapeInit();
    rig.log.clear();
    rig.tape.StopClicked();
    QCOMPARE(rig.log, QStringList{"stop"});
}

void TestTape::adjustButton() {
    Rig rig;
    rig.tape.TapeInit();
    rig.log.clear();
    // Adjusting needs a real widget as owner, which in turn needs the application object that
    // QTEST_MAIN sets up.
    QWidget owner;
    rig.tape.AdjustClicked(&owner);
    QCOMPARE(rig.log, QStringList{"dialog 音声の調節 owned"});
}

// Releasing destroys the engine but leaves the table and the stepper in use, so the buttons must
// keep working without speech.
void TestTape::releaseEndsSpeech() {
    Rig rig;
    rig.tape.TapeInit();
    rig.data.table = tableOf({"一|1|0", "二|1|0"});
    rig.log.clear();
    rig.tape.TapeRelease();
    QCOMPARE(rig.log, QStringList{"released"});
    QVERIFY(!rig.tape.engine());
    // Pressing on after the engine is gone speaks nothing and breaks nothing.
    rig.tape.NextClicked();
    rig.tape.StopClicked();
    rig.tape.AdjustClicked(nullptr);
    // 送り still moves to row 1 and steps the fare data. The other two buttons leave no trace, as
    // they only act on the engine.
    QCOMPARE(rig.log, (QStringList{"released", "DataStep 1"}));
}

QTEST_MAIN(TestTape)
#include "test_tape.moc"
