// The stop-name line as data: cell placement, the face rules, the replacements and the
// scroll arithmetic.
#include <QtTest>

#include "core/chimeilayout.h"

using namespace chimei;

namespace {

const QString kNames = u"一二三四五六七八九十百千"_qs;

QList<int> xs(const QList<CellPlace>& places) {
    QList<int> out;
    for (const CellPlace& p : places)
        out.append(p.x);
    return out;
}

QStringList texts(const QList<CellPlace>& places) {
    QStringList out;
    for (const CellPlace& p : places)
        out.append(p.text);
    return out;
}

}  // namespace

class TestChimeiLayout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void layout_data();
    void layout();
    void oddBytes_data();
    void oddBytes();
    void faceForCell_data();
    void faceForCell();
    void prefixFaces_data();
    void prefixFaces();
    void replacements_data();
    void replacements();
    void scrollAfter_data();
    void scrollAfter();
    void scrollFarAhead();
    void stepsUntilChange_data();
    void stepsUntilChange();
    void continuedMotion_data();
    void continuedMotion();
};

void TestChimeiLayout::layout_data() {
    QTest::addColumn<int>("cells");
    QTest::addColumn<bool>("prefix");
    QTest::addColumn<QList<int>>("cellX");
    QTest::addColumn<int>("positions");
    QTest::addColumn<int>("surfaceWidth");
    QTest::addColumn<int>("surfaceLeft");
    QTest::addColumn<bool>("scrolls");

    using L = QList<int>;
    QTest::newRow("1 plain: centred") << 1 << false << L{175} << 2 << 390 << 0 << false;
    QTest::newRow("2 plain: 97 and 253") << 2 << false << L{97, 253} << 4 << 390 << 0 << false;
    QTest::newRow("3 plain") << 3 << false << L{97, 175, 253} << 6 << 390 << 0 << false;
    QTest::newRow("4 plain") << 4 << false << L{58, 135, 212, 289} << 8 << 390 << 0 << false;
    QTest::newRow("5 plain") << 5 << false << L{59, 117, 175, 233, 291} << 10 << 390 << 0 << false;
    QTest::newRow("6 plain") << 6 << false << L{39, 93, 147, 201, 255, 309} << 12 << 390 << 0 << false;
    QTest::newRow("7 plain") << 7 << false << L{40, 85, 130, 175, 220, 265, 310} << 14 << 390 << 0 << false;
    QTest::newRow("8 plain") << 8 << false << L{19, 64, 109, 154, 199, 244, 289, 334} << 16 << 390 << 0 << false;
    QTest::newRow("9 plain") << 9 << false << L{7, 49, 91, 133, 175, 217, 259, 301, 343} << 18 << 390 << 0 << false;
    // Ten full-width characters still fit: pitch 39 from 0, no scrolling.
    QTest::newRow("10 plain: still at pitch 39") << 10 << false << L{0, 39, 78, 117, 156, 195, 234, 273, 312, 351}
                                                 << 20 << 390 << 0 << false;
    // Eleven scroll on a 429 px surface that starts outside on the right.
    QTest::newRow("11 plain: scrolls, 429 wide") << 11 << false
                                                 << L{0, 39, 78, 117, 156, 195, 234, 273, 312, 351, 390}
                                                 << 22 << 429 << 390 << true;
    QTest::newRow("12 plain") << 12 << false << L{0, 39, 78, 117, 156, 195, 234, 273, 312, 351, 390, 429}
                              << 24 << 468 << 390 << true;

    QTest::newRow("1 prefix") << 1 << true << L{215} << 6 << 390 << 0 << false;
    QTest::newRow("2 prefix") << 2 << true << L{156, 273} << 8 << 390 << 0 << false;
    QTest::newRow("3 prefix") << 3 << true << L{117, 214, 311} << 10 << 390 << 0 << false;
    QTest::newRow("4 prefix") << 4 << true << L{97, 175, 253, 331} << 12 << 390 << 0 << false;
    QTest::newRow("5 prefix") << 5 << true << L{97, 155, 213, 271, 329} << 14 << 390 << 0 << false;
    QTest::newRow("6 prefix") << 6 << true << L{78, 132, 186, 240, 294, 348} << 16 << 390 << 0 << false;
    QTest::newRow("7 prefix") << 7 << true << L{78, 123, 168, 213, 258, 303, 348} << 18 << 390 << 0 << false;
    QTest::newRow("8 prefix: last still") << 8 << true << L{78, 117, 156, 195, 234, 273, 312, 351}
                                          << 20 << 390 << 0 << false;
    // Nine after the prefix no longer fit: scrolling on 429 px, name from x 78.
    QTest::newRow("9 prefix: scrolls from 78") << 9 << true << L{78, 117, 156, 195, 234, 273, 312, 351, 390}
                                               << 22 << 429 << 0 << true;
    QTest::newRow("10 prefix") << 10 << true << L{78, 117, 156, 195, 234, 273, 312, 351, 390, 429}
                               << 24 << 468 << 0 << true;
    QTest::newRow("11 prefix") << 11 << true << L{78, 117, 156, 195, 234, 273, 312, 351, 390, 429, 468}
                               << 26 << 507 << 390 << true;
    QTest::newRow("12 prefix") << 12 << true << L{78, 117, 156, 195, 234, 273, 312, 351, 390, 429, 468, 507}
                               << 28 << 546 << 390 << true;
}

void TestChimeiLayout::layout() {
    QFETCH(int, cells);
    QFETCH(bool, prefix);
    QFETCH(QList<int>, cellX);
    QFETCH(int, positions);
    QFETCH(int, surfaceWidth);
    QFETCH(int, surfaceLeft);
    QFETCH(bool, scrolls);

    const QString text = kNames.left(cells);
    const Layout l = layoutChimei(text, prefix);
    QCOMPARE(l.bytes, 2 * cells);
    QCOMPARE(l.cells, cells);
    QCOMPARE(l.positions, positions);
    QCOMPARE(l.places.size(), positions);
    QCOMPARE(xs(l.filledPlaces()), cellX);
    QStringList chars;
    for (QChar ch : text)
        chars.append(QString(ch));
    QCOMPARE(texts(l.filledPlaces()), chars);
    // Positions past the text are empty: they must draw nothing.
    for (qsizetype i = cells; i < l.places.size(); ++i)
        QVERIFY2(l.places[i].text.isEmpty(), qPrintable(QString::number(i)));
    QCOMPARE(l.surfaceWidth, surfaceWidth);
    QCOMPARE(l.surfaceLeft, surfaceLeft);
    QCOMPARE(l.scrolls, scrolls);
}

void TestChimeiLayout::oddBytes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("prefix");
    QTest::addColumn<QList<int>>("cellX");
    QTest::addColumn<QStringList>("cellText");
    QTest::addColumn<int>("surfaceWidth");
    QTest::addColumn<bool>("scrolls");

    using L = QList<int>;
    // One byte: c = 0, drawn at x 0, over 次 when the prefix is on.
    QTest::newRow("one byte") << u"A"_qs << false << L{0} << QStringList{u"A"_qs} << 390 << false;
    QTest::newRow("one byte over the prefix") << u"A"_qs << true << L{0} << QStringList{u"A"_qs} << 390 << false;
    // The last odd byte forms its own cell.
    QTest::newRow("two half-width and one") << u"ABC"_qs << false << L{175, 175}
                                            << QStringList{u"AB"_qs, u"C"_qs} << 390 << false;
    QTest::newRow("half-width pairs") << u"ｴｷﾏｴ"_qs << false << L{97, 253}
                                      << QStringList{u"ｴｷ"_qs, u"ﾏｴ"_qs} << 390 << false;
    // A character CP932 lacks counts as one byte '?', never as two broken halves.
    QTest::newRow("unencodable character") << u"駅🚌"_qs << false << L{175, 175}
                                           << QStringList{u"駅"_qs, u"?"_qs} << 390 << false;
    QTest::newRow("21 bytes plain: still, last cell at 390")
        << (kNames.left(10) + u"Z"_qs) << false
        << L{0, 39, 78, 117, 156, 195, 234, 273, 312, 351, 390}
        << QStringList{u"一"_qs, u"二"_qs, u"三"_qs, u"四"_qs, u"五"_qs, u"六"_qs, u"七"_qs, u"八"_qs,
                       u"九"_qs, u"十"_qs, u"Z"_qs}
        << 390 << false;
    QTest::newRow("19 bytes with prefix: 23 / 2 cells wide")
        << (kNames.left(9) + u"Z"_qs) << true
        << L{78, 117, 156, 195, 234, 273, 312, 351, 390, 429}
        << QStringList{u"一"_qs, u"二"_qs, u"三"_qs, u"四"_qs, u"五"_qs, u"六"_qs, u"七"_qs, u"八"_qs,
                       u"九"_qs, u"Z"_qs}
        << 429 << true;
}

void TestChimeiLayout::oddBytes() {
    QFETCH(QString, text);
    QFETCH(bool, prefix);
    QFETCH(QList<int>, cellX);
    QFETCH(QStringList, cellText);
    QFETCH(int, surfaceWidth);
    QFETCH(bool, scrolls);

    const Layout l = layoutChimei(text, prefix);
    QCOMPARE(xs(l.filledPlaces()), cellX);
    QCOMPARE(texts(l.filledPlaces()), cellText);
    QCOMPARE(l.surfaceWidth, surfaceWidth);
    QCOMPARE(l.scrolls, scrolls);
}

void TestChimeiLayout::faceForCell_data() {
    QTest::addColumn<int>("fontMode");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<bool>("mincho");

    struct Case {
        const char* name;
        QString cell;
    };
    const Case cells[] = {
        {"kanji", u"駅"_qs},
        {"kana", u"あ"_qs},
        {"full-width letter", u"Ａ"_qs},
        {"half-width letters", u"AB"_qs},
    };
    // Expected Mincho per FontMode 0..4, then 7 and -1 (which act as 0).
    const bool expect[][4] = {
        {false, false, false, false},  // 0 Gothic throughout
        {true, true, true, true},      // 1 Mincho throughout
        {false, true, true, false},    // 2 kanji and single bytes Gothic
        {true, false, false, true},    // 3 the other way round
        {true, true, false, true},     // 4 only full-width alphanumerics Gothic
    };
    for (int mode = 0; mode <= 4; ++mode)
        for (int c = 0; c < 4; ++c)
            QTest::addRow("mode %d %s", mode, cells[c].name) << mode << cells[c].cell << expect[mode][c];
    for (int mode : {7, -1})
        for (int c = 0; c < 4; ++c)
            QTest::addRow("mode %d %s acts as 0", mode, cells[c].name) << mode << cells[c].cell << false;

    // The boundaries of the code ranges.
    QTest::newRow("mode 2 first kanji 0x889F") << 2 << u"亜"_qs << false;
    QTest::newRow("mode 2 NEC circled digit 0x8740 is no kanji") << 2 << u"①"_qs << true;
    QTest::newRow("mode 3 half-width katakana") << 3 << u"ｱ"_qs << true;
    QTest::newRow("mode 4 full-width zero 0x824F") << 4 << u"０"_qs << false;
    QTest::newRow("mode 4 full-width z 0x829A") << 4 << u"ｚ"_qs << false;
    QTest::newRow("mode 4 small a 0x829F is past the range") << 4 << u"ぁ"_qs << true;
    QTest::newRow("mode 4 half-width digit") << 4 << u"12"_qs << true;
    // Only the first character decides.
    QTest::newRow("mode 2 letter then kana") << 2 << u"A"_qs + u"ｱ"_qs << false;
}

void TestChimeiLayout::faceForCell() {
    QFETCH(int, fontMode);
    QFETCH(QString, cell);
    QFETCH(bool, mincho);
    QCOMPARE(chimei::faceForCell(fontMode, cell) == Face::Mincho, mincho);
}

void TestChimeiLayout::prefixFaces_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("tsugiMincho");
    QTest::addColumn<bool>("waMincho");
    QTest::newRow("0 both Gothic") << 0 << false << false;
    QTest::newRow("1 only は Mincho") << 1 << false << true;
    QTest::newRow("2 both Mincho") << 2 << true << true;
    QTest::newRow("3 only は Gothic") << 3 << true << false;
    QTest::newRow("4 out of range: Gothic") << 4 << false << false;
    QTest::newRow("-1 out of range: Gothic") << -1 << false << false;
}

void TestChimeiLayout::prefixFaces() {
    QFETCH(int, mode);
    QFETCH(bool, tsugiMincho);
    QFETCH(bool, waMincho);
    QCOMPARE(faceForTsugi(mode) == Face::Mincho, tsugiMincho);
    QCOMPARE(faceForWa(mode) == Face::Mincho, waMincho);
}

void TestChimeiLayout::replacements_data() {
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("drawn");
    QTest::newRow("vertical line kanji") << u"丨"_qs << u"ー"_qs;
    QTest::newRow("full-width vertical bar") << u"｜"_qs << u"－"_qs;
    QTest::newRow("down arrow") << u"↓"_qs << u"→"_qs;
    QTest::newRow("up arrow") << u"↑"_qs << u"←"_qs;
    QTest::newRow("other characters unchanged") << u"駅"_qs << u"駅"_qs;
    QTest::newRow("half-width bar unchanged") << u"|"_qs << u"|"_qs;
}

void TestChimeiLayout::replacements() {
    QFETCH(QString, cell);
    QFETCH(QString, drawn);
    QCOMPARE(replacedCell(cell), drawn);
}

void TestChimeiLayout::scrollAfter_data() {
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("wait");
    QTest::addColumn<int>("width");
    QTest::addColumn<qint64>("steps");
    QTest::addColumn<int>("left");
    QTest::addColumn<bool>("paused");
    QTest::addColumn<qint64>("pass");

    QTest::newRow("start: at the right edge") << 5 << 1500 << 429 << qint64(0) << 390 << false << qint64(0);
    // 0.025 px per step: one pixel per 40 steps.
    QTest::newRow("speed 5, 1 step") << 5 << 1500 << 429 << qint64(1) << 389 << false << qint64(0);
    QTest::newRow("speed 5, 40 steps") << 5 << 1500 << 429 << qint64(40) << 389 << false << qint64(0);
    QTest::newRow("speed 5, 41 steps") << 5 << 1500 << 429 << qint64(41) << 388 << false << qint64(0);
    QTest::newRow("speed 5, 4000 steps") << 5 << 1500 << 429 << qint64(4000) << 290 << false << qint64(0);
    QTest::newRow("speed 100, 3 steps: 0.5 px") << 100 << 1500 << 429 << qint64(3) << 388 << false << qint64(0);
    QTest::newRow("speed 199, 200 steps: 0.995 px") << 199 << 1500 << 429 << qint64(200) << 191 << false << qint64(0);
    QTest::newRow("speed 200, 100 steps: 2 px") << 200 << 1500 << 429 << qint64(100) << 190 << false << qint64(0);
    QTest::newRow("speed 2000, 10 steps: 20 px") << 2000 << 1500 << 429 << qint64(10) << 190 << false << qint64(0);
    // 429 px wide at 2 px a step: at 410 steps the edge reaches -430, past -429.
    QTest::newRow("speed 200, last visible step") << 200 << 1500 << 429 << qint64(409) << -428 << false << qint64(0);
    QTest::newRow("speed 200, pass over: parked") << 200 << 1500 << 429 << qint64(410) << 390 << true << qint64(1);
    QTest::newRow("speed 200, end of the pause") << 200 << 1500 << 429 << qint64(1909) << 390 << true << qint64(1);
    QTest::newRow("speed 200, next pass starts") << 200 << 1500 << 429 << qint64(1910) << 390 << false << qint64(1);
    QTest::newRow("speed 200, second pass moves") << 200 << 1500 << 429 << qint64(1911) << 388 << false << qint64(1);
    QTest::newRow("speed 200, third pass") << 200 << 1500 << 429 << qint64(2 * 1910 + 5) << 380 << false << qint64(2);
    QTest::newRow("wait 0: next pass at once") << 200 << 0 << 429 << qint64(411) << 388 << false << qint64(1);
    // A negative wait must not park the text for ever.
    QTest::newRow("negative wait acts as 0") << 200 << -5 << 429 << qint64(411) << 388 << false << qint64(1);
    // Speed below 1 would stand still or drift right out of sight: it moves as 1.
    QTest::newRow("speed 0 moves as 1") << 0 << 1500 << 429 << qint64(200) << 389 << false << qint64(0);
    QTest::newRow("negative speed moves as 1") << -300 << 1500 << 429 << qint64(200) << 389 << false << qint64(0);
}

void TestChimeiLayout::scrollAfter() {
    QFETCH(int, speed);
    QFETCH(int, wait);
    QFETCH(int, width);
    QFETCH(qint64, steps);
    QFETCH(int, left);
    QFETCH(bool, paused);
    QFETCH(qint64, pass);
    const ScrollPos p = chimei::scrollAfter(ScrollMotion::fresh(width, speed, wait), steps);
    QCOMPARE(p.left, left);
    QCOMPARE(p.paused, paused);
    QCOMPARE(p.pass, pass);
}

void TestChimeiLayout::scrollFarAhead() {
    // A name left scrolling for a year: no overflow, still on its cycle.
    const ScrollMotion m = ScrollMotion::fresh(546, 2000, 3000);
    const qint64 pass = stepsToLeave(qint64(390) * kSubPixels, 546, 2000);
    const qint64 cycle = pass + 3000;
    const qint64 year = qint64(365) * 24 * 3600 * 1000;
    const qint64 cycles = year / cycle;
    const ScrollPos p = chimei::scrollAfter(m, pass + cycles * cycle + 3000 + 7);
    QCOMPARE(p.left, chimei::scrollAfter(m, 7).left);
    QCOMPARE(p.pass, cycles + 1);
}

void TestChimeiLayout::stepsUntilChange_data() {
    QTest::addColumn<int>("speed");
    QTest::addColumn<qint64>("steps");
    QTest::addColumn<qint64>("next");
    QTest::newRow("speed 5 at the start") << 5 << qint64(0) << qint64(1);
    QTest::newRow("speed 5 after the first pixel") << 5 << qint64(1) << qint64(40);
    QTest::newRow("speed 200 every step") << 200 << qint64(7) << qint64(1);
    QTest::newRow("in the pause: its rest and one step") << 200 << qint64(410 + 100) << qint64(1401);
}

void TestChimeiLayout::stepsUntilChange() {
    QFETCH(int, speed);
    QFETCH(qint64, steps);
    QFETCH(qint64, next);
    const ScrollMotion m = ScrollMotion::fresh(429, speed, 1500);
    QCOMPARE(chimei::stepsUntilChange(m, steps), next);
    // The edge really stays put until then and moves at that step.
    const int now = chimei::scrollAfter(m, steps).left;
    QCOMPARE(chimei::scrollAfter(m, steps + next - 1).left, now);
    QVERIFY(chimei::scrollAfter(m, steps + next).left != now);
}

void TestChimeiLayout::continuedMotion_data() {
    QTest::addColumn<qint64>("at");
    QTest::addColumn<int>("newSpeed");
    QTest::addColumn<int>("newWait");
    QTest::addColumn<qint64>("later");
    QTest::addColumn<int>("left");
    QTest::addColumn<bool>("paused");

    // Speed 200 until step 100 (edge 190), then 2000: 20 px a step from there.
    QTest::newRow("faster mid-pass, no jump") << qint64(100) << 2000 << 1500 << qint64(0) << 190 << false;
    QTest::newRow("faster mid-pass, moving on") << qint64(100) << 2000 << 1500 << qint64(5) << 90 << false;
    QTest::newRow("same values: same motion") << qint64(100) << 200 << 1500 << qint64(1000) << 390 << true;
    // Paused 100 ms into 1500: the rest (1400) is kept, but never longer than the new wait.
    QTest::newRow("pause keeps its rest") << qint64(510) << 200 << 3000 << qint64(1399) << 390 << true;
    QTest::newRow("pause rest ends") << qint64(510) << 200 << 3000 << qint64(1401) << 388 << false;
    QTest::newRow("shorter wait cuts the pause") << qint64(510) << 200 << 10 << qint64(11) << 388 << false;
}

void TestChimeiLayout::continuedMotion() {
    QFETCH(qint64, at);
    QFETCH(int, newSpeed);
    QFETCH(int, newWait);
    QFETCH(qint64, later);
    QFETCH(int, left);
    QFETCH(bool, paused);
    const ScrollMotion m = ScrollMotion::fresh(429, 200, 1500);
    const ScrollMotion n = chimei::continuedMotion(m, at, newSpeed, newWait);
    const ScrollPos p = chimei::scrollAfter(n, later);
    QCOMPARE(p.left, left);
    QCOMPARE(p.paused, paused);
    if (newSpeed == m.speed && newWait == m.wait)
        QCOMPARE(p.left, chimei::scrollAfter(m, at + later).left);
}

QTEST_APPLESS_MAIN(TestChimeiLayout)
#include "test_chimeilayout.moc"
