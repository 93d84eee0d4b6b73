// SPDX-License-Identifier: GPL-3.0-or-later
// Held keys: which presses start a hold, for the ways platforms report a key held down.
#include <QtTest>

#include "core/heldkeys.h"

namespace {

// One key event: 'p' press, 'r' release, 'c' the keyboard lost; a timestamp; whether the
// platform marked it as auto-repeated.
struct Step {
    char kind;
    int key;
    quint64 at;
    bool autoRepeat = false;
};

}  // namespace

Q_DECLARE_METATYPE(QList<Step>)

class TestHeldKeys : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void presses_data();
    void presses();
};

void TestHeldKeys::presses_data() {
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<QList<bool>>("started");  // for each press: did it start a hold
    const int A = 1, B = 2;
    QTest::newRow("press, release, press: two presses")
        << QList<Step>{{'p', A, 10}, {'r', A, 90}, {'p', A, 400}} << QList<bool>{true, true};
    QTest::newRow("presses marked as repeats")
        << QList<Step>{{'p', A, 10}, {'p', A, 700, true}, {'p', A, 740, true}} << QList<bool>{true, false, false};
    // X11 with the repeat recognised: each repeat is a release and a press, both marked.
    QTest::newRow("X11 repeat pairs, marked")
        << QList<Step>{{'p', A, 10}, {'r', A, 670, true}, {'p', A, 670, true}, {'r', A, 710, true},
                       {'p', A, 710, true}, {'r', A, 900}, {'p', A, 1300}}
        << QList<bool>{true, false, false, true};
    // X11 on a busy machine: the press had not arrived as the release was handled, so
    // neither is marked; the same timestamp gives them away. This held Enter set a route
    // again as soon as "リセット" was usable.
    QTest::newRow("X11 repeat pairs, unmarked")
        << QList<Step>{{'p', A, 10}, {'r', A, 670}, {'p', A, 670}, {'r', A, 710}, {'p', A, 710}, {'r', A, 900},
                       {'p', A, 1300}}
        << QList<bool>{true, false, false, true};
    QTest::newRow("press without its release in between")
        << QList<Step>{{'p', A, 10}, {'p', A, 3070}, {'p', A, 5030}} << QList<bool>{true, false, false};
    QTest::newRow("another key held meanwhile is its own press")
        << QList<Step>{{'p', A, 10}, {'p', B, 50}, {'p', A, 700, true}, {'r', B, 800}, {'p', B, 900}}
        << QList<bool>{true, true, false, true};
    QTest::newRow("keyboard lost while held: the next press is new")
        << QList<Step>{{'p', A, 10}, {'c', 0, 0}, {'p', A, 2000}} << QList<bool>{true, true};
    // Events sent without a time (as tests send them) are not taken for repeat pairs.
    QTest::newRow("no timestamps")
        << QList<Step>{{'p', A, 0}, {'r', A, 0}, {'p', A, 0}, {'p', A, 0}} << QList<bool>{true, true, false};
}

void TestHeldKeys::presses() {
    QFETCH(QList<Step>, steps);
    QFETCH(QList<bool>, started);
    HeldKeys keys;
    QVERIFY(keys.lastPressStartedHold());
    QList<bool> got;
    for (const Step& s : steps) {
        if (s.kind == 'p') {
            got << keys.press(s.key, s.at, s.autoRepeat);
            QCOMPARE(keys.lastPressStartedHold(), got.last());
        } else if (s.kind == 'r') {
            keys.release(s.key, s.at, s.autoRepeat);
        } else {
            keys.clear();
        }
    }
    QCOMPARE(got, started);
}

QTEST_APPLESS_MAIN(TestHeldKeys)
#include "test_heldkeys.moc"
