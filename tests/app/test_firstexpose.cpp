// SPDX-License-Identifier: GPL-3.0-or-later
// Work that waits for a window's first expose: it runs once, after the expose and its
// delay, or at the latest time for a window never shown; a dropped watcher runs nothing.
#include <QtTest>

#include <QWindow>

#include "app/firstexpose.h"

class TestFirstExpose : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void runsOnce_data();
    void runsOnce();
    void alreadyExposedRunsAtOnce();
};

namespace {
enum class Then { Nothing, Show, ShowHideShow, Drop };
}
Q_DECLARE_METATYPE(Then)

void TestFirstExpose::runsOnce_data() {
    QTest::addColumn<Then>("then");
    QTest::addColumn<int>("runs");
    QTest::addColumn<bool>("beforeLatest");  // ran well before the latest time

    QTest::newRow("shown: after the expose") << Then::Show << 1 << true;
    QTest::newRow("shown twice: once") << Then::ShowHideShow << 1 << true;
    QTest::newRow("never shown: at the latest") << Then::Nothing << 1 << false;
    QTest::newRow("dropped: never") << Then::Drop << 0 << false;
}

void TestFirstExpose::runsOnce() {
    QFETCH(Then, then);
    QFETCH(int, runs);
    QFETCH(bool, beforeLatest);
    constexpr int delayMs = 100, latestMs = 1500;
    QWindow window;
    window.resize(100, 80);
    int ran = 0;
    bool exposedWhenRun = false;
    QElapsedTimer clock;
    qint64 ranAt = -1, exposedAt = -1;
    clock.start();
    std::unique_ptr<QObject> watcher = afterFirstExpose(&window, delayMs, latestMs, [&] {
        ++ran;
        ranAt = clock.elapsed();
        exposedWhenRun = window.isExposed();
    });
    QVERIFY(watcher);
    QCOMPARE(ran, 0);
    if (then == Then::Drop)
        watcher.reset();
    if (then == Then::Show || then == Then::ShowHideShow) {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        exposedAt = clock.elapsed();
    }
    if (then == Then::ShowHideShow) {
        window.hide();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    QTest::qWait(latestMs + 300);
    QCOMPARE(ran, runs);
    if (!runs)
        return;
    if (beforeLatest) {
        QVERIFY(exposedWhenRun);
        // The wait sees the expose up to a poll late: the delay still shows.
        QVERIFY2(ranAt >= exposedAt + delayMs - 25, qPrintable(QString::number(ranAt - exposedAt)));
        QVERIFY(ranAt < latestMs);
    } else {
        QVERIFY(!exposedWhenRun);
        QVERIFY2(ranAt >= latestMs * 9 / 10, qPrintable(QString::number(ranAt)));  // a coarse timer: up to 5 % early
    }
}

void TestFirstExpose::alreadyExposedRunsAtOnce() {
    QWindow window;
    window.resize(100, 80);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    int ran = 0;
    const std::unique_ptr<QObject> watcher = afterFirstExpose(&window, 50, 1500, [&] { ++ran; });
    QCOMPARE(ran, 1);
    QVERIFY(!watcher);
    QVERIFY(!afterFirstExpose(nullptr, 50, 1500, [&] { ++ran; }));
    QCOMPARE(ran, 2);
}

QTEST_MAIN(TestFirstExpose)
#include "test_firstexpose.moc"
