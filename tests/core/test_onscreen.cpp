// SPDX-License-Identifier: GPL-3.0-or-later
// Pulling a window onto the screens: which area, and where in it.
#include <QTest>

#include "core/onscreen.h"

class TestOnScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pull_data();
    void pull();
};

void TestOnScreen::pull_data() {
    QTest::addColumn<QRect>("window");
    QTest::addColumn<QList<QRect>>("areas");
    QTest::addColumn<QPoint>("topLeft");
    const QRect one(0, 0, 1280, 1024);
    // Two monitors side by side, the second right of the first and a little lower.
    const QList<QRect> two{one, QRect(1280, 100, 1920, 1080)};
    QTest::newRow("fits") << QRect(100, 200, 400, 300) << QList<QRect>{one} << QPoint(100, 200);
    QTest::newRow("exactly fills") << QRect(0, 0, 1280, 1024) << QList<QRect>{one} << QPoint(0, 0);
    QTest::newRow("off to the right") << QRect(1200, 200, 400, 300) << QList<QRect>{one} << QPoint(880, 200);
    QTest::newRow("off to the left and above") << QRect(-500, -50, 400, 300) << QList<QRect>{one} << QPoint(0, 0);
    QTest::newRow("below") << QRect(100, 1016, 400, 300) << QList<QRect>{one} << QPoint(100, 724);
    // The same place at QT_SCALE_FACTOR 1.5: the screen is 853 × 683 in the window's units.
    QTest::newRow("below at scale 1.5") << QRect(600, 1016, 400, 300) << QList<QRect>{QRect(0, 0, 853, 683)}
                                        << QPoint(453, 383);
    // A task bar at the bottom: the available area ends above it.
    QTest::newRow("above a task bar") << QRect(100, 900, 400, 300) << QList<QRect>{QRect(0, 0, 1280, 984)}
                                      << QPoint(100, 684);
    QTest::newRow("on the second monitor") << QRect(2000, 300, 400, 300) << two << QPoint(2000, 300);
    QTest::newRow("on a second monitor unplugged") << QRect(2000, 300, 400, 300) << QList<QRect>{one}
                                                   << QPoint(880, 300);
    QTest::newRow("between two, nearer the second") << QRect(1100, 1100, 400, 300) << two << QPoint(1280, 880);
    QTest::newRow("above the second, held by the first") << QRect(1000, 0, 400, 300) << two << QPoint(880, 0);
    QTest::newRow("larger than the area") << QRect(100, 100, 1400, 1100) << QList<QRect>{one} << QPoint(0, 0);
    QTest::newRow("wider only") << QRect(300, 500, 1400, 300) << QList<QRect>{QRect(0, 40, 1280, 984)}
                                << QPoint(0, 40);
    QTest::newRow("larger, on the second") << QRect(2000, 300, 2000, 1200) << two << QPoint(1280, 100);
    QTest::newRow("no screens") << QRect(5000, 5000, 400, 300) << QList<QRect>{} << QPoint(5000, 5000);
}

void TestOnScreen::pull() {
    QFETCH(QRect, window);
    QFETCH(QList<QRect>, areas);
    QFETCH(QPoint, topLeft);
    QCOMPARE(pullOntoScreens(window, areas), topLeft);
}

QTEST_APPLESS_MAIN(TestOnScreen)
#include "test_onscreen.moc"
