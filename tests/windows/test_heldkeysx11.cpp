// SPDX-License-Identifier: GPL-3.0-or-later
// Keys held down on the console, pressed and released through the X server (xdotool) on
// a real window: the X server's auto-repeat sends more presses while a key is held, and
// each held key is still one press.
#include <QtTest>

#include <QPushButton>
#include <QStandardPaths>
#include <QWindow>

#include "app/composition.h"
#include "core/farefile.h"
#include "text/sjis.h"
#include "tests/stub/stubhost.h"

namespace {

bool xdotool(const QStringList& args) { return QProcess::execute(QStringLiteral("xdotool"), args) == 0; }

}  // namespace

class TestHeldKeysX11 : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void heldEnterSetsTheRouteOnce();
};

void TestHeldKeysX11::heldEnterSetsTheRouteOnce() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("needs xdotool");
    QTemporaryDir dir;
    FareRecordBytes r;
    r.name = sjis::encode(QStringLiteral("駅前")).bytes;
    r.values[0] = 170;
    QFile file(dir.filePath(QStringLiteral("12.hy3")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(encodeFareFile({r, r, r}));
    file.close();

    StubHost stub;
    Simulation sim;
    ZelmoraApp app(sim, stub.host());
    app.start();
    sim.options.fareFolder = dir.path();
    frmCtl& c = app.ctl();
    QVERIFY(QTest::qWaitForWindowExposed(&c));
    for (int k : {10, 1, 2, 11, 1})
        c.keypadKey(k)->click();
    c.activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(c.isActiveWindow(), 5000);
    QSignalSpy settings(&c, &frmCtl::resetClicked);
    QSignalSpy steps(&c, &frmCtl::stepClicked);

    // Enter held: the route is set, its lamp test ends while the key is still down, and
    // the auto-repeat (after its delay, about 25 presses a second) goes on for a while.
    QVERIFY(xdotool({QStringLiteral("keydown"), QStringLiteral("Return")}));
    QTRY_COMPARE_WITH_TIMEOUT(settings.size(), 1, 5000);
    stub.advance(LampTestMs);
    QVERIFY(!app.route().busy());
    QTest::qWait(1500);
    QVERIFY(xdotool({QStringLiteral("keyup"), QStringLiteral("Return")}));
    QTest::qWait(300);
    QCOMPARE(settings.size(), 1);

    // A second press after the release is a new one.
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
    QTRY_COMPARE_WITH_TIMEOUT(settings.size(), 2, 5000);
    stub.advance(LampTestMs);

    // Space held steps once; two presses step twice.
    QVERIFY(xdotool({QStringLiteral("keydown"), QStringLiteral("space")}));
    QTRY_COMPARE_WITH_TIMEOUT(steps.size(), 1, 5000);
    QTest::qWait(1500);
    QVERIFY(xdotool({QStringLiteral("keyup"), QStringLiteral("space")}));
    QTest::qWait(300);
    QCOMPARE(steps.size(), 1);
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("space")}));
    QTRY_COMPARE_WITH_TIMEOUT(steps.size(), 2, 5000);
}

QTEST_MAIN(TestHeldKeysX11)
#include "test_heldkeysx11.moc"
