// The fare panel and console on a real X server with a window manager (run under Xvfb
// and openbox): the manager's placement does not move the panel from the screen's top
// left corner, the console sits at the bottom right, the panel's corners are cut round.
#include <QtTest>

#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include "app/composition.h"
#include "controls/digit/digitcell.h"
#include "core/farefile.h"
#include "core/systemclock.h"
#include "hostlib/sjis.h"
#include "tests/stub/stubhost.h"

namespace {
// Counts the paint events a widget gets.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};
}  // namespace

class TestRealWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void placesAndShape();
    void panelRepaintsDuringTheLampTest();
};

void TestRealWindow::placesAndShape() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server");
    StubHost stub;
    Simulation sim;
    ZelmoraApp app(sim, stub.host());
    app.start();
    Form1& f = app.form1();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    // Give the window manager time to place (and the panel time to move back).
    QTest::qWait(600);
    QTRY_COMPARE_WITH_TIMEOUT(f.frameGeometry().topLeft(), QPoint(0, 0), 10000);
    QVERIFY(!f.mask().isEmpty());
    QVERIFY(!f.mask().contains(QPoint(0, 0)));

    frmCtl& c = app.ctl();
    QVERIFY(QTest::qWaitForWindowExposed(&c));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QTRY_COMPARE_WITH_TIMEOUT(c.frameGeometry().bottomRight(), screen.bottomRight(), 10000);
    QVERIFY(c.windowHandle()->transientParent() == f.windowHandle());
}

void TestRealWindow::panelRepaintsDuringTheLampTest() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server");
    QTemporaryDir dir;
    FareRecordBytes r;
    r.name = sjis::encode(QStringLiteral("駅前")).bytes;
    r.values[0] = 170;
    QFile file(dir.filePath(QStringLiteral("12.hy3")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(encodeFareFile({r, r}));
    file.close();

    // The recording host with the real clock: the lamp test takes its real three seconds.
    StubHost stub;
    SystemClock clock;
    Simulation sim;
    ZelmoraApp app(sim, Host{stub, stub, stub, stub, clock});
    app.start();
    sim.options.fareFolder = dir.path();
    Form1& f = app.form1();
    frmCtl& c = app.ctl();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QVERIFY(QTest::qWaitForWindowExposed(&c));
    for (int k : {10, 1, 2, 11, 1})
        c.keypadKey(k)->click();
    QElapsedTimer t;
    t.start();
    c.resetButton(1)->click();
    QVERIFY(t.elapsed() < 500);  // the click returns at once
    QVERIFY(app.route().busy());
    QCOMPARE(f.Degit(1)->litText(), QStringLiteral("8888"));

    // Meanwhile the panel repaints when asked, and the quit question is answered.
    PaintCounter counter;
    f.installEventFilter(&counter);
    f.update();
    QTRY_VERIFY_WITH_TIMEOUT(counter.paints > 0, 1000);
    stub.answer = false;
    QVERIFY(!c.close());
    QVERIFY(stub.log.contains(QStringLiteral("ask Zelmoraの終了確認")));
    QVERIFY(app.route().busy());
    QVERIFY(t.elapsed() < LampTestMs);

    // And the setting ends by itself after three seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!app.route().busy(), LampTestMs + 2000);
    QVERIFY(t.elapsed() >= LampTestMs - 50);
    QCOMPARE(f.Degit(1)->litText(), QStringLiteral(" 170"));
    QVERIFY(c.stepButton(1)->isEnabled());
    f.removeEventFilter(&counter);
}

QTEST_MAIN(TestRealWindow)
#include "test_realwindow.moc"
