// SPDX-License-Identifier: GPL-3.0-or-later
// Long routes on a real X server with a window manager (run under Xvfb and openbox): a
// route of 26 tickets on the page layout shows tickets 25 and 26 with their fares on page
// 2 at every stop; a route of 40 tickets on the 48-cell panel shows all 40 at once. What the test reads is what the screen shows: each cell is compared
// with a cell of its own drawing the expected fare, each label with its expected text.
#include <QtTest>

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QProcess>
#include <QScreen>

#include "app/composition.h"
#include "controls/digit/digitcell.h"
#include "controls/digit/digitprops.h"
#include "core/farefile.h"
#include "core/seiriken.h"
#include "tests/stub/stubhost.h"
#include "realclick.h"
#include "text/sjis.h"

namespace {

// The fare of ticket t at stop n of the fixture route.
int fare(int n, int t) { return 100 + 10 * t + n; }

// A route of `stops` stops, stop n with ticket n, every ticket's fare at every stop.
bool writeRoute(const QString& path, int stops) {
    std::vector<FareRecordBytes> recs;
    for (int n = 1; n <= stops; ++n) {
        FareRecordBytes r;
        r.name = sjis::encode(QStringLiteral("停%1").arg(n)).bytes;
        r.ticket = static_cast<qint16>(n);
        for (int t = 1; t <= stops; ++t)
            r.values[size_t(t - 1)] = static_cast<qint16>(fare(n, t));
        recs.push_back(r);
    }
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(encodeFareFile(recs)) > 0;
}


// What the screen shows where the widget is.
QImage onScreen(const QWidget* w) {
    const QPoint at = w->mapToGlobal(QPoint(0, 0));
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, at.x(), at.y(), w->width(), w->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// A fare cell of the panel's kind showing `value` in the panel cell's colours and settings.
QImage cellShowing(const M_DegitEm* like, int value) {
    DegitPropertyStore store;
    store.write(QStringLiteral("DegitStyle"), 2);
    store.write(QStringLiteral("Keta"), 4);
    M_DegitEm cell;
    cell.ReadProperties(store);
    cell.setBackColor(like->BackColor());
    cell.setBaseForeColor(like->BaseForeColor());
    cell.setDegitForeColor(like->DegitForeColor());
    cell.setZeroMode(like->ZeroMode());
    cell.setShift(like->Shift());
    cell.setFillZero(like->FillZero());
    cell.resize(like->size());
    cell.setValue(Value(value));
    return cell.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The program on the recording host with a route of `stops` stops in a folder of its own,
// on a ticket layout, its windows on the screen.
struct Program {
    QTemporaryDir dir;
    StubHost stub;
    Simulation sim;
    std::unique_ptr<ZelmoraApp> app;
    bool ready = false;

    Program(int stops, TicketLayout layout) {
        if (!writeRoute(dir.filePath(QStringLiteral("%1.hy3").arg(stops)), stops))
            return;
        stub.logWaits = false;
        sim.options.fareFolder = dir.path();
        sim.options.tickets = {layout, 4};
        app = std::make_unique<ZelmoraApp>(sim, stub.host());
        app->start();
        ready = QTest::qWaitForWindowExposed(&app->form1()) && QTest::qWaitForWindowExposed(&app->ctl());
        QTest::qWait(600);
    }
    // Route `route` from section 1 on the console's keypad, by the real mouse, lamp test
    // included.
    bool setRoute(int route) {
        frmCtl& c = app->ctl();
        QList<int> keys{10};
        for (const QChar d : QString::number(route))
            keys << d.digitValue();
        keys << 11 << 1;
        for (int key : keys)
            if (!realClick(c.keypadKey(key)))
                return false;
        if (!realClick(c.resetButton(1)))
            return false;
        QElapsedTimer wait;
        wait.start();
        while (!app->route().busy() && wait.elapsed() < 5000)
            QTest::qWait(20);
        if (!app->route().busy())
            return false;
        stub.advance(LampTestMs);
        return true;
    }
    // "データ送り" by the real mouse, until the step has been taken.
    bool step() {
        const int before = sim.io.route.DataIndex;
        if (!realClick(app->ctl().stepButton(1)))
            return false;
        QElapsedTimer wait;
        wait.start();
        while (sim.io.route.DataIndex == before && wait.elapsed() < 5000)
            QTest::qWait(20);
        return sim.io.route.DataIndex == before + 1;
    }
};

}  // namespace

class TestLongRouteX11 : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pagesShowEveryTicket();
    void fortyEightCellsShowEveryTicket();
};

void TestLongRouteX11::pagesShowEveryTicket() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server");
    Program p(26, TicketLayout::Pages);
    QVERIFY(p.ready);
    QVERIFY(p.setRoute(26));
    ZelmoraApp& app = *p.app;
    Form1& f = app.form1();
    StubHost& stub = p.stub;
    QCOMPARE(app.route().pages(), 2);

    const auto showsPage = [&](int n, int page) {
        const int first = page * 24 + 1;
        for (int k = 1; k <= 24; ++k) {
            const int ticket = first + k - 1;
            const M_DegitEm* cell = f.Degit(k);
            // Tickets past the route's 26 show 0, which the cells blank.
            const int expected = ticket <= 26 ? fare(n, ticket) : 0;
            QTRY_COMPARE_WITH_TIMEOUT(onScreen(cell), cellShowing(cell, expected), 3000);
            QCOMPARE(f.lblSeiriNum(k)->text(), seirikenNumberText(ticket, false));
            QCOMPARE(onScreen(f.lblSeiriNum(k)), f.grab(f.lblSeiriNum(k)->geometry()).toImage().convertToFormat(QImage::Format_RGB32));
        }
    };
    for (int n = 1; n <= 26; ++n) {
        QCOMPARE(app.route().page(), 0);
        showsPage(n, 0);
        stub.advance(4000);
        QCOMPARE(app.route().page(), 1);
        showsPage(n, 1);
        // The next stop, stepped by the real mouse while page 2 is up, then back to page 1.
        if (n < 26) {
            QVERIFY(p.step());
            QCOMPARE(app.route().page(), 1);
            QTRY_COMPARE_WITH_TIMEOUT(onScreen(f.Degit(1)), cellShowing(f.Degit(1), fare(n + 1, 25)), 3000);
        }
        stub.advance(4000);
    }
}

void TestLongRouteX11::fortyEightCellsShowEveryTicket() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server");
    Program p(40, TicketLayout::Cells48);
    QVERIFY(p.ready);
    Form1& f = p.app->form1();
    QCOMPARE(f.cellCount(), 48);
    QCOMPARE(f.height(), 587);
    QVERIFY(p.setRoute(40));
    QCOMPARE(p.app->route().pages(), 1);
    for (int n : {1, 2, 40}) {
        while (p.sim.io.route.DataIndex + 1 < n)
            QVERIFY(p.step());
        for (int k = 1; k <= 48; ++k) {
            const M_DegitEm* cell = f.Degit(k);
            QVERIFY(cell->isVisible());
            QTRY_COMPARE_WITH_TIMEOUT(onScreen(cell), cellShowing(cell, k <= 40 ? fare(n, k) : 0), 3000);
            QCOMPARE(f.lblSeiriNum(k)->text(), seirikenNumberText(k, false));
            QCOMPARE(onScreen(f.lblSeiriNum(k)), f.grab(f.lblSeiriNum(k)->geometry()).toImage().convertToFormat(QImage::Format_RGB32));
        }
    }
}

QTEST_MAIN(TestLongRouteX11)
#include "test_longroutex11.moc"
