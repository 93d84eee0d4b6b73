// SPDX-License-Identifier: GPL-3.0-or-later
// The speed switches read from the environment: each variable turns its own mechanism
// off when set to anything but "" or "0", and leaves the others on.
#include <QTest>

#include "app/speedswitches.h"

namespace {
// Holds each variable that a row below sets. init() clears by this list, so one missing here would
// carry over from row to row, or come in from the shell that runs the test.
const char* const kVariables[] = {"ZELMORA_NO_WARMUP", "ZELMORA_NO_BUS_WORKAROUND", "ZELMORA_NO_SOUND_THREAD",
                                  "ZELMORA_KEEP_MITSHM"};
}  // namespace

// Each row sets at most one variable in the real environment, reads all the switches at once and
// compares the four of them. That way a variable that also turned off a neighbour's switch would
// fail its row.
class TestSpeedSwitches : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each row and cleanup() after it, so a row starts with none of the
    // variables set and leaves none behind.
    void init();
    void cleanup() { init(); }
    void fromEnvironment_data();
    void fromEnvironment();
};

void TestSpeedSwitches::init() {
    for (const char* variable : kVariables)
        qunsetenv(variable);
}

void TestSpeedSwitches::fromEnvironment_data() {
    QTest::addColumn<QByteArray>("variable");  // empty: none set
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("warmupThreads");
    QTest::addColumn<bool>("sessionBusWorkaround");
    QTest::addColumn<bool>("soundThread");
    QTest::addColumn<bool>("socketPixels");
    QTest::newRow("none set") << QByteArray() << QByteArray() << true << true << true << true;
    QTest::newRow("no warm-up") << QByteArray("ZELMORA_NO_WARMUP") << QByteArray("1") << false << true << true << true;
    QTest::newRow("no bus workaround") << QByteArray("ZELMORA_NO_BUS_WORKAROUND") << QByteArray("1") << true << false
                                       << true << true;
    QTest::newRow("no sound thread") << QByteArray("ZELMORA_NO_SOUND_THREAD") << QByteArray("1") << true << true
                                     << false << true;
    // This variable says "keep" where the others say "no", but it works the same way: setting it
    // makes its switch, socketPixels, false.
    QTest::newRow("keep MIT-SHM") << QByteArray("ZELMORA_KEEP_MITSHM") << QByteArray("1") << true << true << true
                                  << false;
    QTest::newRow("any other value") << QByteArray("ZELMORA_NO_SOUND_THREAD") << QByteArray("yes") << true << true
                                     << false << true;
    QTest::newRow("zero leaves it on") << QByteArray("ZELMORA_NO_WARMUP") << QByteArray("0") << true << true << true
                                       << true;
    // Set but empty must give the same result as the first row, where nothing is set.
    QTest::newRow("empty leaves it on") << QByteArray("ZELMORA_KEEP_MITSHM") << QByteArray("") << true << true << true
                                        << true;
}

void TestSpeedSwitches::fromEnvironment() {
    QFETCH(QByteArray, variable);
    QFETCH(QByteArray, value);
    QFETCH(bool, warmupThreads);
    QFETCH(bool, sessionBusWorkaround);
    QFETCH(bool, soundThread);
    QFETCH(bool, socketPixels);
    // The row "none set" has no variable name, so it reads the environment just as init() left it.
    if (!variable.isEmpty())
        QVERIFY(qputenv(variable.constData(), value));
    // Has to come after qputenv, as the switches are taken from the environment at this call.
    const SpeedSwitches s = SpeedSwitches::fromEnvironment();
    QCOMPARE(s.warmupThreads, warmupThreads);
    QCOMPARE(s.sessionBusWorkaround, sessionBusWorkaround);
    QCOMPARE(s.soundThread, soundThread);
    QCOMPARE(s.socketPixels, socketPixels);
}

QTEST_GUILESS_MAIN(TestSpeedSwitches)
#include "test_speedswitches.moc"
