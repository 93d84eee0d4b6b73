// The fare panel and console on a real X server with a window manager (run under Xvfb
// and openbox): the manager's placement does not move the panel from the screen's top
// left corner, the console sits at the bottom right, the panel's corners are cut round.
#include <QtTest>

#include <QScreen>
#include <QWindow>

#include "windows/app.h"
#include "windows/form1.h"
#include "windows/frmctl.h"

namespace {
struct Quiet : CuePlayer, AnnouncementLoader, Sleeper, Reporter {
    void play(const QString&, const QString&, bool) override {}
    void TapeLoad(const QString&, const QString&) override {}
    bool speechAvailable() const override { return false; }
    void sleepMs(int) override {}
    void report(const QString&) override {}
};
}  // namespace

class TestRealWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void placesAndShape();
};

void TestRealWindow::placesAndShape() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server");
    Quiet q;
    WallClock clock;
    AppServices s;
    s.sounds = &q;
    s.announcements = &q;
    s.sleeper = &q;
    s.clock = &clock;
    s.reporter = &q;
    ZelmoraApp app(s);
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
    c.askQuit = [] { return false; };
}

QTEST_MAIN(TestRealWindow)
#include "test_realwindow.moc"
