// SPDX-License-Identifier: GPL-3.0-or-later
// The stop-name line as data: cell placement, the face rules, the replacements and the
// scroll arithmetic.
#include <QtTest>

#include <QRandomGenerator>

#include "core/chimeilayout.h"
#include "text/bytestring.h"
#include "text/sjis.h"

using namespace chimei;

namespace {

const QString kNames = u"一二三四五六七八九十百千"_qs;
// Half-width letters and katakana, two to a cell.
const QString kHalfNames = u"ABｱｲCDｳｴEFｵｶGHｷｸIJｹｺKLｻｼ"_qs;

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

// The text as CP932 shows it: look-alikes mapped, '?' for what it lacks.
QString cp932Form(const QString& text) {
    return sjis::decode(sjis::encodeLossy(text));
}

// What holds for the cells of any text: each has a code that is its own, one full-width
// or one or two half-width characters, and two half-width cells are never neighbours
// with a lone one first (they would have shared a cell). Together they are the text's
// CP932 form, or its start when the text is cut.
void checkCells(const QString& text, const Layout& l) {
    const QList<CellPlace> filled = l.filledPlaces();
    QCOMPARE(filled.size(), l.cells);
    QString joined;
    int bytes = 0;
    for (qsizetype i = 0; i < filled.size(); ++i) {
        const CellPlace& p = filled[i];
        const QString where = u"cell %1 \"%2\""_qs.arg(i).arg(p.text);
        QVERIFY2(p.code == cellCode(p.text), qPrintable(where));
        const int b = LenB_ASCII(p.text);
        QVERIFY2(b == 1 || b == 2, qPrintable(where));
        QVERIFY2(b == 2 || i + 1 == filled.size() || LenB_ASCII(filled[i + 1].text.left(1)) == 2,
                 qPrintable(where + u": a lone half-width character before a half-width one"_qs));
        joined += p.text;
        bytes += b;
    }
    QCOMPARE(l.bytes, bytes);
    const QString whole = cp932Form(text);
    if (l.cut)
        QVERIFY(whole.startsWith(joined));
    else
        QCOMPARE(joined, whole);
    for (qsizetype i = filled.size(); i < l.places.size(); ++i) {
        QVERIFY2(l.places[i].text.isEmpty(), qPrintable(QString::number(i)));
        QCOMPARE(l.places[i].code, -1);
    }
}

}  // namespace

class TestChimeiLayout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void layout_data();
    void layout();
    void mixedWidths_data();
    void mixedWidths();
    void longNames_data();
    void longNames();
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

    // Full-width characters one to a cell, and half-width ones two to a cell, lay out the
    // same way: these are the rows of two bytes a cell.
    const QString fullWidth = kNames.left(cells);
    const QString halfWidth = kHalfNames.left(2 * cells);
    for (const QString& text : {fullWidth, halfWidth}) {
        const Layout l = layoutChimei(text, prefix);
        QCOMPARE(l.bytes, 2 * cells);
        QCOMPARE(l.cells, cells);
        QCOMPARE(l.positions, positions);
        QCOMPARE(l.places.size(), positions);
        QCOMPARE(xs(l.filledPlaces()), cellX);
        QStringList cellText;
        const qsizetype perCell = text == halfWidth ? 2 : 1;
        for (qsizetype i = 0; i < text.size(); i += perCell)
            cellText.append(text.mid(i, perCell));
        QCOMPARE(texts(l.filledPlaces()), cellText);
        QCOMPARE(l.surfaceWidth, surfaceWidth);
        QCOMPARE(l.surfaceLeft, surfaceLeft);
        QCOMPARE(l.scrolls, scrolls);
        QVERIFY(!l.cut);
        checkCells(text, l);
    }
}

void TestChimeiLayout::mixedWidths_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("prefix");
    QTest::addColumn<QStringList>("cellText");
    QTest::addColumn<QList<int>>("cellX");
    QTest::addColumn<int>("surfaceWidth");
    QTest::addColumn<bool>("scrolls");

    using L = QList<int>;
    using S = QStringList;
    // Two-byte cells once put 沢's trail and 1 in one cell and 丁 across the next two:
    // 大, 沢, 1, a block of garbage and a stray half glyph.
    QTest::newRow("大沢1丁目") << u"大沢1丁目"_qs << false << S{u"大"_qs, u"沢"_qs, u"1"_qs, u"丁"_qs, u"目"_qs}
                              << L{59, 117, 175, 233, 291} << 390 << false;
    QTest::newRow("大沢1丁目 after the prefix")
        << u"大沢1丁目"_qs << true << S{u"大"_qs, u"沢"_qs, u"1"_qs, u"丁"_qs, u"目"_qs}
        << L{97, 155, 213, 271, 329} << 390 << false;
    // Once N H, K with 前's lead byte, and 前 lost.
    QTest::newRow("NHK前") << u"NHK前"_qs << false << S{u"NH"_qs, u"K"_qs, u"前"_qs} << L{97, 175, 253} << 390
                          << false;
    // Once laid out as two cells (5 bytes / 2) with the third at x 409, off the line.
    QTest::newRow("北3条") << u"北3条"_qs << false << S{u"北"_qs, u"3"_qs, u"条"_qs} << L{97, 175, 253} << 390
                          << false;
    QTest::newRow("北3条 after the prefix") << u"北3条"_qs << true << S{u"北"_qs, u"3"_qs, u"条"_qs}
                                           << L{117, 214, 311} << 390 << false;
    QTest::newRow("第1ターミナル")
        << u"第1ターミナル"_qs << false
        << S{u"第"_qs, u"1"_qs, u"タ"_qs, u"ー"_qs, u"ミ"_qs, u"ナ"_qs, u"ル"_qs}
        << L{40, 85, 130, 175, 220, 265, 310} << 390 << false;
    QTest::newRow("digit before a kanji") << u"1丁"_qs << false << S{u"1"_qs, u"丁"_qs} << L{97, 253} << 390
                                          << false;
    // A half-width character at the end has a cell of its own, counted in the layout.
    QTest::newRow("ends in a half-width digit") << u"空港第2"_qs << false
                                                << S{u"空"_qs, u"港"_qs, u"第"_qs, u"2"_qs}
                                                << L{58, 135, 212, 289} << 390 << false;
    // Once one cell's layout with both cells at 175, C drawn over AB.
    QTest::newRow("odd half-width count") << u"ABC"_qs << false << S{u"AB"_qs, u"C"_qs} << L{97, 253} << 390
                                          << false;
    // Once at x 0, over 次 when the prefix is on.
    QTest::newRow("one half-width character") << u"A"_qs << false << S{u"A"_qs} << L{175} << 390 << false;
    QTest::newRow("one half-width character after the prefix") << u"A"_qs << true << S{u"A"_qs} << L{215}
                                                               << 390 << false;
    QTest::newRow("half-width katakana pair, then kanji") << u"ｴｷ前"_qs << false << S{u"ｴｷ"_qs, u"前"_qs}
                                                         << L{97, 253} << 390 << false;
    // Once still on 390 pixels with the eleventh cell at x 390, just out of sight.
    QTest::newRow("ten kanji and a letter scroll")
        << (kNames.left(10) + u"Z"_qs) << false
        << S{u"一"_qs, u"二"_qs, u"三"_qs, u"四"_qs, u"五"_qs, u"六"_qs, u"七"_qs, u"八"_qs, u"九"_qs, u"十"_qs,
             u"Z"_qs}
        << L{0, 39, 78, 117, 156, 195, 234, 273, 312, 351, 390} << 429 << true;
    // Once a 429-pixel surface whose last cell began at 429.
    QTest::newRow("nine kanji and a letter after the prefix")
        << (kNames.left(9) + u"Z"_qs) << true
        << S{u"一"_qs, u"二"_qs, u"三"_qs, u"四"_qs, u"五"_qs, u"六"_qs, u"七"_qs, u"八"_qs, u"九"_qs, u"Z"_qs}
        << L{78, 117, 156, 195, 234, 273, 312, 351, 390, 429} << 468 << true;
    // A character CP932 lacks is shown as the half-width '?' and pairs like one.
    QTest::newRow("unencodable after a kanji") << u"駅🚌"_qs << false << S{u"駅"_qs, u"?"_qs} << L{97, 253}
                                               << 390 << false;
    QTest::newRow("unencodable between letters") << u"A🚌B"_qs << false << S{u"A?"_qs, u"B"_qs} << L{97, 253}
                                                 << 390 << false;
    QTest::newRow("look-alike mapped") << u"〜"_qs << false << S{u"～"_qs} << L{175} << 390 << false;
}

void TestChimeiLayout::mixedWidths() {
    QFETCH(QString, text);
    QFETCH(bool, prefix);
    QFETCH(QStringList, cellText);
    QFETCH(QList<int>, cellX);
    QFETCH(int, surfaceWidth);
    QFETCH(bool, scrolls);

    const Layout l = layoutChimei(text, prefix);
    QCOMPARE(texts(l.filledPlaces()), cellText);
    QCOMPARE(xs(l.filledPlaces()), cellX);
    QCOMPARE(l.cells, cellText.size());
    QCOMPARE(l.positions, 2 * l.cells + (prefix ? 4 : 0));
    QCOMPARE(l.surfaceWidth, surfaceWidth);
    QCOMPARE(l.scrolls, scrolls);
    QCOMPARE(l.bytes, LenB_ASCII(text));
    checkCells(text, l);
    // Every cell lies on the surface, and on the line when it stands still.
    for (int x : cellX)
        QVERIFY2(x + kFullPitch <= (scrolls ? l.surfaceWidth : kFrameWidth), qPrintable(QString::number(x)));
}

void TestChimeiLayout::longNames_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("prefix");
    QTest::addColumn<bool>("cut");

    // The longest name a fare file holds: 65,535 bytes. Each once took seconds to lay out.
    const QString fullWidth = QString(32767, QChar(u'駅')) + u"A"_qs;
    QTest::newRow("32,767 full-width and one half-width") << fullWidth << false << true;
    QTest::newRow("32,767 full-width after the prefix") << fullWidth << true << true;
    // A damaged file: every byte decodes to a replacement character.
    QTest::newRow("65,535 replacement characters") << sjis::decode(QByteArray(65535, '\xA0')) << false << true;
    QTest::newRow("65,535 half-width letters") << QString(65535, u'A') << false << true;
    // Random bytes as a damaged file holds them, decoded as the fare reader does.
    for (quint32 seed : {1u, 2u, 3u}) {
        QRandomGenerator rng(seed);
        QByteArray bytes(65535, Qt::Uninitialized);
        for (char& b : bytes)
            b = char(rng.bounded(256));
        QTest::addRow("random bytes, seed %u", seed) << sjis::decode(bytes) << false << true;
    }
    // Exactly the most cells that are laid out, and one more.
    QTest::newRow("kMaxCells full-width") << QString(kMaxCells, QChar(u'駅')) << false << false;
    QTest::newRow("kMaxCells and a letter") << QString(kMaxCells, QChar(u'駅')) + u"A"_qs << false << true;
}

void TestChimeiLayout::longNames() {
    QFETCH(QString, text);
    QFETCH(bool, prefix);
    QFETCH(bool, cut);

    const Layout l = layoutChimei(text, prefix);
    QCOMPARE(l.cut, cut);
    QCOMPARE(l.cells, kMaxCells);
    QCOMPARE(l.positions, 2 * kMaxCells + (prefix ? 4 : 0));
    QCOMPARE(l.surfaceWidth, (kMaxCells + (prefix ? 2 : 0)) * kFullPitch);
    QVERIFY(l.scrolls);
    checkCells(text, l);
    QCOMPARE(l.filledPlaces().last().x, (prefix ? 78 : 0) + (kMaxCells - 1) * kFullPitch);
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
    // The code that comes with the replacement is the drawn character's own, so the face
    // follows what is drawn (丨 is a kanji, ー is not).
    const CellGlyph glyph = replacedGlyph(cell, cellCode(cell));
    QCOMPARE(glyph.text, drawn);
    QCOMPARE(glyph.code, cellCode(drawn));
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
