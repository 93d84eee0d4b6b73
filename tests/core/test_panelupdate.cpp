// SPDX-License-Identifier: GPL-3.0-or-later
// The fare panel update (DispData) and the ticket-number label texts.
#include <QtTest>

#include "tests/stub/stubhost.h"
#include "tests/stub/stubports.h"

#include "core/dispdata.h"
#include "core/seiriken.h"

namespace {

// What DispData writes, in order: the panel's cells and the console's preview.
struct RecordingPanel : StubPorts {
    QMap<int, Value>& cells = panel.values;
    ConsoleState state;  // "深夜料金" and the chosen company
    DispContext on(const DataIo& io, const OptionValues& options, const Clock& clock, const RouteFile* route = nullptr) {
        return {io, options, state, panel, console, clock, 1, route};
    }
};

// The stub host's clock, standing at a fixed moment.
struct FixedClock : StubHost {
    FixedClock() { setNow(QDateTime(QDate(2026, 3, 7), QTime(8, 5, 9))); }
};

// Four stops. Value column i of row n is 100 n + i, except for the special fares of row 3
// and the sound column 25.
DataIo fixtureRoute() {
    DataIo io;
    for (int n = 1; n <= 4; ++n) {
        io.table.setCell(n, 1, QStringLiteral("停留所%1").arg(n));
        io.table.setCell(n, 2, qint16(n + 10));
        for (int i = 1; i <= 24; ++i)
            io.table.setCell(n, 2 + i, qint16(100 * n + i));
        io.table.setCell(n, 2 + 25, qint16(n));
    }
    io.table.setCell(3, 2 + 1, qint16(210));
    io.table.setCell(3, 2 + 2, qint16(0));
    io.table.setCell(3, 2 + 3, qint16(-1));
    io.table.setCell(3, 2 + 4, qint16(-16384));
    io.table.setCell(3, 2 + 5, qint16(16383));
    io.table.setCell(4, 2 + 6, qint16(16384));
    io.route.DataCount = 4;
    io.route.StartKukan = 1;
    io.route.KeitouText = QStringLiteral("00012");
    io.route.KeptDate = QStringLiteral("01-02-2026");
    return io;
}

using CellMap = QMap<int, Value>;

}  // namespace

class TestPanelUpdate : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cells_data();
    void cells();
    void overflowStopsAtTheCell();
    void stopNamePrefix_data();
    void stopNamePrefix();
    void preview_data();
    void preview();
    void labels_data();
    void labels();
    void labelsPastTheStandardPanel_data();
    void labelsPastTheStandardPanel();
    void styleListTexts();
};

void TestPanelUpdate::cells_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("startKukan");
    QTest::addColumn<bool>("lateNight");
    QTest::addColumn<InfoDigitOptions>("info");
    QTest::addColumn<CellMap>("expect");  // cells that must hold these values
    QTest::addColumn<QList<int>>("untouched");

    const InfoDigitOptions none;
    QTest::newRow("all fares of row 2") << 2 << 1 << false << none << CellMap{{1, 201}, {24, 224}} << QList<int>{};
    QTest::newRow("start section 3 leaves cells 1 and 2")
        << 2 << 3 << false << none << CellMap{{3, 203}, {24, 224}} << QList<int>{1, 2};
    QTest::newRow("start section 30 writes no fare") << 2 << 30 << false << none << CellMap{}
                                                     << QList<int>{1, 12, 24};
    // −1 means "show 0 even where 0 is blanked": doubling it would show −2.
    QTest::newRow("late night doubles, keeps 0 and -1")
        << 3 << 1 << true << none
        << CellMap{{1, 420}, {2, 0}, {3, -1}, {4, -32768}, {5, 32766}, {24, 648}} << QList<int>{};

    InfoDigitOptions stop;
    stop.stopOrderOn = 1;
    stop.stopOrderCell.index = 4;
    QTest::newRow("stop order on cell 5") << 2 << 1 << false << stop << CellMap{{5, 2}, {4, 204}} << QList<int>{};
    InfoDigitOptions zero = stop;
    zero.countFromZero = 1;
    QTest::newRow("stop order from 0, row 1") << 1 << 1 << false << zero << CellMap{{5, 0}} << QList<int>{};
    QTest::newRow("stop order from 0, row 2") << 2 << 1 << false << zero << CellMap{{5, 1}} << QList<int>{};

    InfoDigitOptions ticket;
    ticket.ticketNumberOn = 1;
    ticket.ticketNumberCell.index = 0;
    QTest::newRow("ticket number on cell 1") << 2 << 1 << false << ticket << CellMap{{1, 12}} << QList<int>{};

    // The route digits go to the cell as text, leading zeros kept.
    InfoDigitOptions routeNo;
    routeNo.routeNumberOn = 1;
    routeNo.routeNumberCell.index = 23;
    QTest::newRow("route text on cell 24") << 2 << 1 << false << routeNo << CellMap{{24, Value("00012")}}
                                           << QList<int>{};

    InfoDigitOptions column;
    column.dataColumnOn = 1;
    column.dataColumn.index = 24;  // column 25
    column.dataColumnCell.index = 4;
    QTest::newRow("data column 25 on cell 5, late night not doubled")
        << 3 << 1 << true << column << CellMap{{5, 3}, {1, 420}} << QList<int>{};

    InfoDigitOptions two = ticket;
    two.ticketNumberCell.index = 4;
    two.routeNumberOn = 1;
    two.routeNumberCell.index = 4;
    QTest::newRow("two digits on cell 5: the later wins") << 2 << 1 << false << two << CellMap{{5, Value("00012")}}
                                                          << QList<int>{};
    // Information digits still show when no fare cell is written.
    QTest::newRow("start section 30 with a digit") << 2 << 30 << false << stop << CellMap{{5, 2}}
                                                   << QList<int>{1, 24};
}

void TestPanelUpdate::cells() {
    QFETCH(int, row);
    QFETCH(int, startKukan);
    QFETCH(bool, lateNight);
    QFETCH(InfoDigitOptions, info);
    QFETCH(CellMap, expect);
    QFETCH(QList<int>, untouched);

    DataIo io = fixtureRoute();
    io.route.StartKukan = static_cast<qint16>(startKukan);
    OptionValues options;
    options.info = info;
    RecordingPanel panel;
    FixedClock clock;
    panel.state.lateNight = lateNight;
    const DispError e = DispData(panel.on(io, options, clock), row);
    QVERIFY2(e.ok(), qPrintable(e.description));
    for (auto it = expect.cbegin(); it != expect.cend(); ++it)
        QCOMPARE(panel.cells.value(it.key()), it.value());
    for (int c : untouched)
        QVERIFY2(!panel.cells.contains(c), qPrintable(QString::number(c)));
}

void TestPanelUpdate::overflowStopsAtTheCell() {
    DataIo io = fixtureRoute();
    OptionValues options;
    RecordingPanel panel;
    FixedClock clock;
    panel.state.lateNight = true;
    const DispError e = DispData(panel.on(io, options, clock), 4);
    QCOMPARE(e.code, 6);
    QVERIFY(!e.description.isEmpty());
    // Cells before the overflowing one are written, the rest and the stop name are not.
    QCOMPARE(panel.cells.value(5), Value(810));
    QVERIFY(!panel.cells.contains(6));
    QVERIFY(!panel.cells.contains(7));
    QVERIFY(panel.log.filter(QStringLiteral("chimei")).isEmpty());
}

void TestPanelUpdate::stopNamePrefix_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("english");  // -1 no route file; 0 the English line off; 1 on
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("row 1 never with the prefix")
        << 1 << 2 << -1 << QStringList{"tsugiwa 0", "chimei 停留所1", "tsugiwa 2"};
    QTest::newRow("row 2 with the prefix") << 2 << 2 << -1 << QStringList{"tsugiwa 2", "chimei 停留所2"};
    QTest::newRow("row 2, small は") << 2 << 1 << -1 << QStringList{"tsugiwa 1", "chimei 停留所2"};
    // At first start no prefix entry is chosen; the line itself turns -1 into 0.
    QTest::newRow("no entry chosen") << 3 << -1 << -1 << QStringList{"tsugiwa -1", "chimei 停留所3"};
    // English names in turn, for 3 s each when they fit.
    QTest::newRow("English: row 1, the name alone")
        << 1 << 2 << 1 << QStringList{"tsugiwa 0", "chimei 停留所1 | Stop One 3000 ms", "tsugiwa 2"};
    QTest::newRow("English: row 2, Next") << 2 << 2 << 1 << QStringList{"tsugiwa 2", "chimei 停留所2 | Next Stop Two 3000 ms"};
    QTest::newRow("English: a stop without one") << 3 << 2 << 1 << QStringList{"tsugiwa 2", "chimei 停留所3"};
    QTest::newRow("English names, the option off") << 2 << 2 << 0 << QStringList{"tsugiwa 2", "chimei 停留所2"};
}

void TestPanelUpdate::stopNamePrefix() {
    QFETCH(int, row);
    QFETCH(int, mode);
    QFETCH(int, english);
    QFETCH(QStringList, calls);
    DataIo io = fixtureRoute();
    OptionValues options;
    options.tsugiwaMode.index = static_cast<qint16>(mode);
    options.bilingual.line = english == 1;
    RouteFile route;
    for (const char* en : {"Stop One", "Stop Two", "", "Stop Four"})
        route.stops.push_back(RouteStop{{}, {}, QString::fromUtf8(en), {}, {}, {}});
    RecordingPanel panel;
    FixedClock clock;
    QVERIFY(DispData(panel.on(io, options, clock, english >= 0 ? &route : nullptr), row).ok());
    QStringList names = panel.log.filter(QRegularExpression(QStringLiteral("^(tsugiwa|chimei)")));
    QCOMPARE(names, calls);
    // Pending events run once, before the stop name.
    QCOMPARE(panel.log.count(QStringLiteral("events")), 1);
    QVERIFY(panel.log.indexOf(QStringLiteral("events")) < panel.log.indexOf(QRegularExpression(QStringLiteral("chimei .*"))));
}

void TestPanelUpdate::preview_data() {
    QTest::addColumn<bool>("on");
    QTest::addColumn<int>("dateMode");
    QTest::addColumn<QString>("route");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("off: cleared only") << false << 0 << "00012" << QStringList{"preview clear"};
    QTest::newRow("on, today's date")
        << true << int(DateToday) << "00012"
        << QStringList{"preview clear", "preview draw plug.4SP|停留所2|03-07-2026|08:05:09|12|12|2|3", "preview repaint"};
    QTest::newRow("on, kept date, empty route")
        << true << int(DateKeptAtRouteSetting) << ""
        << QStringList{"preview clear", "preview draw plug.4SP|停留所2|01-02-2026|08:05:09|0|12|2|3", "preview repaint"};
    QTest::newRow("on, fixed date")
        << true << int(DateFixed) << "307"
        << QStringList{"preview clear", "preview draw plug.4SP|停留所2|2025/12/31|08:05:09|307|12|2|3", "preview repaint"};
}

void TestPanelUpdate::preview() {
    QFETCH(bool, on);
    QFETCH(int, dateMode);
    QFETCH(QString, route);
    QFETCH(QStringList, calls);
    DataIo io = fixtureRoute();
    io.route.KeitouText = route;
    OptionValues options;
    options.preview.previewOn = on ? 1 : 0;
    options.preview.pluginPath = QStringLiteral("plug.4SP");
    options.preview.dateMode.choose(dateMode);
    options.preview.fixedDate = QStringLiteral("2025/12/31");
    RecordingPanel panel;
    panel.state.companyIndex = 3;
    FixedClock clock;
    QVERIFY(DispData(panel.on(io, options, clock), 2).ok());
    QCOMPARE(panel.log.filter(QStringLiteral("preview")), calls);
    // The cells go to the screen first: pending events (their repaint) run before the
    // preview is touched.
    QVERIFY(panel.log.indexOf(QStringLiteral("events")) < panel.log.indexOf(QStringLiteral("preview clear")));
}

void TestPanelUpdate::labels_data() {
    QTest::addColumn<int>("style");
    QTest::addColumn<bool>("pad");
    QTest::addColumn<QString>("label1");
    QTest::addColumn<QString>("label2");
    QTest::addColumn<QString>("label24");
    QTest::addColumn<int>("face");

    const int num = int(LabelFace::Number), goth = int(LabelFace::Gothic);
    QTest::newRow("0") << 0 << false << u"１"_qs << u"２"_qs << u"２４"_qs << num;
    QTest::newRow("0 padded") << 0 << true << u"０１"_qs << u"０２"_qs << u"２４"_qs << num;
    QTest::newRow("1 padded") << 1 << true << u"００"_qs << u"０１"_qs << u"２３"_qs << num;
    QTest::newRow("2") << 2 << false << u"な し"_qs << u"１"_qs << u"２３"_qs << goth;
    QTest::newRow("3") << 3 << false << u"な し"_qs << u"２"_qs << u"２４"_qs << goth;
    QTest::newRow("4") << 4 << false << u"無 券"_qs << u"１"_qs << u"２３"_qs << goth;
    QTest::newRow("5 padded") << 5 << true << u"無 券"_qs << u"０２"_qs << u"２４"_qs << goth;
    QTest::newRow("6") << 6 << false << u"券なし"_qs << u"１"_qs << u"２３"_qs << goth;
    QTest::newRow("7") << 7 << false << u"券なし"_qs << u"２"_qs << u"２４"_qs << goth;
    QTest::newRow("8 padded") << 8 << true << u"券無し"_qs << u"０１"_qs << u"２３"_qs << goth;
    QTest::newRow("9") << 9 << false << u"券無し"_qs << u"２"_qs << u"２４"_qs << goth;
    QTest::newRow("10") << 10 << false << QString() << u"１"_qs << u"２３"_qs << goth;
    QTest::newRow("11") << 11 << false << QString() << u"２"_qs << u"２４"_qs << goth;
}

void TestPanelUpdate::labels() {
    QFETCH(int, style);
    QFETCH(bool, pad);
    QFETCH(QString, label1);
    QFETCH(QString, label2);
    QFETCH(QString, label24);
    QFETCH(int, face);
    const SeirikenLabels l = seirikenLabels(style, pad);
    for (size_t k = 0; k < l.texts.size(); ++k)
        QCOMPARE(l.texts[k].has_value(), k < 24);
    QCOMPARE(*l.texts[0], label1);
    QCOMPARE(*l.texts[1], label2);
    QCOMPARE(*l.texts[23], label24);
    QCOMPARE(int(l.label1Face), face);
    // A style outside the list writes nothing.
    const SeirikenLabels bad = seirikenLabels(12, pad);
    QVERIFY(!bad.texts[0].has_value() && bad.label1Face == LabelFace::Unchanged);
}

void TestPanelUpdate::labelsPastTheStandardPanel_data() {
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("firstTicket");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("label1");
    QTest::addColumn<QString>("labelLast");
    QTest::addColumn<int>("face");
    const int num = int(LabelFace::Number), goth = int(LabelFace::Gothic);
    QTest::newRow("48 cells, style 0") << 0 << 1 << 48 << u"１"_qs << u"４８"_qs << num;
    QTest::newRow("48 cells, style 1") << 1 << 1 << 48 << u"０"_qs << u"４７"_qs << num;
    QTest::newRow("30 cells, style 4") << 4 << 1 << 30 << u"無 券"_qs << u"２９"_qs << goth;
    QTest::newRow("30 cells, style 5") << 5 << 1 << 30 << u"無 券"_qs << u"３０"_qs << goth;
    // Page 2 of a long route: label 1 is ticket 25, a number in the digit face.
    QTest::newRow("page 2, style 0") << 0 << 25 << 24 << u"２５"_qs << u"４８"_qs << num;
    QTest::newRow("page 2, style 2") << 2 << 25 << 24 << u"２４"_qs << u"４７"_qs << num;
    QTest::newRow("page 2, style 3") << 3 << 25 << 24 << u"２５"_qs << u"４８"_qs << num;
    QTest::newRow("page 2, style 10") << 10 << 25 << 24 << u"２４"_qs << u"４７"_qs << num;
}

void TestPanelUpdate::labelsPastTheStandardPanel() {
    QFETCH(int, style);
    QFETCH(int, firstTicket);
    QFETCH(int, count);
    QFETCH(QString, label1);
    QFETCH(QString, labelLast);
    QFETCH(int, face);
    const SeirikenLabels l = seirikenLabels(style, false, firstTicket, count);
    for (size_t k = 0; k < l.texts.size(); ++k)
        QCOMPARE(l.texts[k].has_value(), int(k) < count);
    QCOMPARE(*l.texts[0], label1);
    QCOMPARE(*l.texts[size_t(count - 1)], labelLast);
    QCOMPARE(int(l.label1Face), face);
}

void TestPanelUpdate::styleListTexts() {
    QCOMPARE(seirikenStyleListText(0), u"1,2,3... 24 （既定の表示）"_qs);
    QCOMPARE(seirikenStyleListText(1), u"0,1,2... 23"_qs);
    QCOMPARE(seirikenStyleListText(4), u"「無券」、1,2... 23"_qs);
    QCOMPARE(seirikenStyleListText(11), u"(無地)、2,3... 24"_qs);
}

QTEST_APPLESS_MAIN(TestPanelUpdate)
#include "test_panelupdate.moc"
