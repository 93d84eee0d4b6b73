// Long routes on a real X server with a window manager (run under Xvfb and openbox): a
// route of 26 tickets on the page layout shows tickets 25 and 26 with their fares on page
// 2 at every stop; a route of 40 tickets on the 48-cell panel shows all 40 at once. What the test reads is what the screen shows: each cell is compared
// with a cell of its own drawing the expected fare, each label with its expected text.
#include <QtTest>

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

bool realClick(const QWidget* w) {
    const QPoint at = w->mapToGlobal(w->rect().center());
    return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()),
                                                          QString::number(at.y()), QStringLiteral("click"),
                                                          QStringLiteral("1")}) == 0;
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
    QTemporaryDir dir;
    QVERIFY(writeRoute(dir.filePath(QStringLiteral("26.hy3")), 26));
    StubHost stub;
    stub.logWaits = false;
    Simulation sim;
    sim.options.fareFolder = dir.path();
    sim.options.tickets = {TicketLayout::Pages, 4};
    ZelmoraApp app(sim, stub.host());
    app.start();
    Form1& f = app.form1();
    frmCtl& c = app.ctl();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QVERIFY(QTest::qWaitForWindowExposed(&c));
    QTest::qWait(600);
    // Route 26 from section 1, on the console's keypad, by the real mouse.
    for (int key : {10, 2, 6, 11, 1})
        QVERIFY(realClick(c.keypadKey(key)));
    QVERIFY(realClick(c.resetButton(1)));
    QTRY_VERIFY_WITH_TIMEOUT(app.route().busy(), 5000);
    stub.advance(LampTestMs);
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
            QVERIFY(realClick(c.stepButton(1)));
            QTRY_COMPARE_WITH_TIMEOUT(int(sim.io.route.DataIndex), n, 5000);
            QCOMPARE(app.route().page(), 1);
            QTRY_COMPARE_WITH_TIMEOUT(onScreen(f.Degit(1)), cellShowing(f.Degit(1), fare(n + 1, 25)), 3000);
        }
        stub.advance(4000);
    }
}

void TestLongRouteX11::fortyEightCellsShowEveryTicket() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server");
    QTemporaryDir dir;
    QVERIFY(writeRoute(dir.filePath(QStringLiteral("40.hy3")), 40));
    StubHost stub;
    stub.logWaits = false;
    Simulation sim;
    sim.options.fareFolder = dir.path();
    sim.options.tickets = {TicketLayout::Cells48, 4};
    ZelmoraApp app(sim, stub.host());
    app.start();
    Form1& f = app.form1();
    frmCtl& c = app.ctl();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QVERIFY(QTest::qWaitForWindowExposed(&c));
    QCOMPARE(f.cellCount(), 48);
    QCOMPARE(f.height(), 587);
    QTest::qWait(600);
    for (int key : {10, 4, 0, 11, 1})
        QVERIFY(realClick(c.keypadKey(key)));
    QVERIFY(realClick(c.resetButton(1)));
    QTRY_VERIFY_WITH_TIMEOUT(app.route().busy(), 5000);
    stub.advance(LampTestMs);
    QCOMPARE(app.route().pages(), 1);
    for (int n : {1, 2, 40}) {
        while (sim.io.route.DataIndex + 1 < n) {
            QVERIFY(realClick(c.stepButton(1)));
            const int before = sim.io.route.DataIndex;
            QTRY_COMPARE_WITH_TIMEOUT(int(sim.io.route.DataIndex), before + 1, 5000);
        }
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
