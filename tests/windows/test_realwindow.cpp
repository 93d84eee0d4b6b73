// SPDX-License-Identifier: GPL-3.0-or-later
// The fare panel and console on a real X server with a window manager (run under Xvfb
// and openbox): the manager's placement does not move the panel from the screen's top
// left corner, the console sits at the bottom right, both carry the icon the start was
// given, the panel's corners are cut round;
// the options dialog opened and closed by real mouse clicks leaves both windows usable.
#include <QtTest>

#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QWindow>

#include "app/composition.h"
#include "controls/digit/digitcell.h"
#include "core/farefile.h"
#include "core/systemclock.h"
#include "text/sjis.h"
#include "settings/frmoption.h"
#include "tests/stub/stubhost.h"
#include "realclick.h"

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
    void optionsByRealClicks();
};

void TestRealWindow::placesAndShape() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server");
    StubHost stub;
    Simulation sim;
    ZelmoraApp app(sim, stub.host());
    QIcon icon;
    for (int size : {16, 48}) {
        QPixmap picture(size, size);
        picture.fill(Qt::red);
        icon.addPixmap(picture);
    }
    app.start(icon);
    Form1& f = app.form1();
    // The window manager reads an icon before it shows a window: it comes after.
    QVERIFY(f.windowHandle()->icon().isNull());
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
    for (const QWidget* w : {static_cast<const QWidget*>(&f), static_cast<const QWidget*>(&c)})
        QTRY_COMPARE(w->windowHandle()->icon().availableSizes(), (QList<QSize>{QSize(16, 16), QSize(48, 48)}));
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

void TestRealWindow::optionsByRealClicks() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("needs xdotool");
    StubHost stub;
    Simulation sim;
    ZelmoraApp app(sim, stub.host());
    app.start();
    Form1& f = app.form1();
    frmCtl& c = app.ctl();
    frmOption& d = app.options();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QVERIFY(QTest::qWaitForWindowExposed(&c));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QTRY_COMPARE_WITH_TIMEOUT(c.frameGeometry().bottomRight(), screen.bottomRight(), 10000);

    // While the dialog is open (inside the click's wait), once the window manager has
    // placed it: look at the windows, click a page button, then "OK".
    bool othersDisabled = false, dialogUsable = false, pageByClick = false, okClicked = false;
    QRect placed;
    int steady = 0;
    QTimer poll;
    poll.setInterval(50);
    connect(&poll, &QTimer::timeout, this, [&] {
        if (!d.isVisible() || !d.windowHandle() || !d.windowHandle()->isExposed())
            return;
        if (d.frameGeometry() != placed) {
            placed = d.frameGeometry();
            steady = 0;
            return;
        }
        if (++steady < 4)
            return;
        poll.stop();
        auto* ok = d.findChild<QPushButton*>(QStringLiteral("Command4"));
        othersDisabled = !c.isEnabled() && !f.isEnabled();
        dialogUsable = d.isEnabled() && ok->isEnabled() && QApplication::activeModalWidget() == &d;
        QVERIFY(realClick(d.findChild<QPushButton*>(QStringLiteral("pageButton(1)"))));
        QTRY_VERIFY_WITH_TIMEOUT((pageByClick = d.currentPage() == 1), 5000);
        okClicked = realClick(ok);
    });
    poll.start();
    // A dialog that does not take the clicks would keep the test inside its wait.
    bool closedByForce = false;
    QTimer::singleShot(15000, &d, [&] {
        if (d.isVisible()) {
            closedByForce = true;
            d.accept();
        }
    });
    QVERIFY(realClick(c.settingsButton()));
    QTRY_VERIFY_WITH_TIMEOUT(okClicked && !d.isVisible(), 20000);
    QVERIFY(!closedByForce);
    QVERIFY(othersDisabled);
    QVERIFY(dialogUsable);
    QVERIFY(pageByClick);
    QTRY_VERIFY_WITH_TIMEOUT(c.isEnabled() && f.isEnabled(), 5000);
    // The dialog has no task bar entry of its own: the window manager sees it as the
    // panel's dialog.
    QVERIFY(d.windowHandle()->transientParent() == f.windowHandle());
    // And the console takes real clicks again.
    QVERIFY(realClick(c.backlightButtons()[1]));
    QTRY_COMPARE_WITH_TIMEOUT(c.backlightMode(), 1, 5000);
}

QTEST_MAIN(TestRealWindow)
#include "test_realwindow.moc"
