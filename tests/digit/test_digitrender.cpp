// SPDX-License-Identifier: GPL-3.0-or-later
// The digit cell's pixels: lit segments only in the positions that light, each lit position
// drawn exactly as its glyph alone, every segment of the lamp test visible, the positions
// spread over the full width at any size and ratio.
#include <QtTest>

#include <cmath>

#include "controls/digit/digitcell.h"
#include "controls/digit/digitfaces.h"
#include "controls/digit/digitgeometry.h"
#include "controls/digit/digitrender.h"

// Renders digit cells into images and judges them pixel by pixel. The tests choose colours that
// let isLit separate lit segments from unlit ones and background, cut the image into one band per
// position, and then either compare a band with a reference drawing or count runs of lit pixels
// across it. Scaled cells use band, whose edges follow the fractional position rectangles;
// previews use fixedBand with whole pixel widths. The fonts are registered in initTestCase, before
// any drawing. No image files are involved: references come from the same render functions, called
// directly.
Q_DECLARE_METATYPE(Value)

namespace {

// Distinct colours: black background, grey unlit segments, green lit digits (0x00BBGGRR).
constexpr quint32 kBack = 0x000000;
constexpr quint32 kBase = 0x404040;
constexpr quint32 kLit = 0x00FF00;
const DigitColors kColors{kBack, kBase, kLit};

// Grey and black have equal green and red and give 0, while full green gives 255. A plain blend of
// green over either gives 255 times its share, so an edge pixel counts as lit from a share of
// about 0.38.
bool isLit(QRgb p) {
    return qGreen(p) - qRed(p) > 0x60;
}

QImage scaledCell(const QString& positions, QSize size, qreal dpr = 1, int style = 2) {
    QImage image;
    renderScaledCell(image, size, dpr, positions, style, kColors);
    return image;
}

// Device columns that belong to position i alone (the shared edge columns excluded).
QRect band(const QImage& image, QSize client, int keta, int i) {
    const qreal dpr = image.devicePixelRatio();
    const QRectF r = digitgeometry::scaledPositionRect(client, keta, i);
    // Rounding inwards drops a column that two positions share. A position from 21.75 to 43.5
    // gives 22 and 43, so the band covers columns 22 to 42; at ratio 2 the edges are scaled first,
    // to 43.5 and 87, and it covers 44 to 86.
    const int x0 = int(std::ceil(r.left() * dpr));
    const int x1 = int(std::floor(r.right() * dpr));
    return QRect(x0, 0, x1 - x0, image.height());
}

QRect fixedBand(const QImage& image, int width, int i) {
    return QRect(i * width, 0, width, image.height());
}

int litCount(const QImage& image, const QRect& r) {
    int n = 0;
    // QRect's bottom and right are the last row and column inside the rectangle, hence <= in both
    // loops.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += isLit(image.pixel(x, y));
    return n;
}

// Runs of consecutive indexes for which `hit` holds.
template <typename F>
QList<QPair<int, int>> runs(int from, int to, F hit) {
    QList<QPair<int, int>> out;
    // -1 means that no run is open. Hits at 2, 3, 4 and 7 in the range 0 to 7 give the pairs (2,
    // 4) and (7, 7).
    int start = -1;
    for (int i = from; i <= to; ++i) {
        if (hit(i)) {
            if (start < 0)
                start = i;
        } else if (start >= 0) {
            out.append({start, i - 1});
            start = -1;
        }
    }
    // Closes a run that reaches the end of the range, which the loop itself never appends.
    if (start >= 0)
        out.append({start, to});
    return out;
}

// The seven lit segments of an "8" in a band: the band's middle column crosses exactly three
// bars (top, middle, bottom), and the rows through the middle of the upper and the lower
// hole each cross exactly two sides. A bottom bar cut off by the cell edge fails the first.
void verifyFullEight(const QImage& image, const QRect& b) {
    const int centre = b.left() + b.width() / 2;
    const auto bars = runs(0, image.height() - 1, [&](int y) { return isLit(image.pixel(centre, y)); });
    QCOMPARE(bars.size(), 3);
    QVERIFY2(bars[2].second < image.height() - 1, "bottom bar ends inside the cell");
    // Midway between the end of one bar and the start of the next: bars at rows 2 to 5 and 16 to
    // 18 would give row 10. The indexes are valid because the size check above returns unless
    // there are three bars.
    const int upperHole = (bars[0].second + bars[1].first) / 2;
    const int lowerHole = (bars[1].second + bars[2].first) / 2;
    for (int y : {upperHole, lowerHole}) {
        const auto sides = runs(b.left(), b.right(), [&](int x) { return isLit(image.pixel(x, y)); });
        QCOMPARE(sides.size(), 2);
    }
}

// Blanks with one character at index i, which must be below keta: onlyAt(4, 2, '5') gives two
// blanks, the 5 and one blank.
QString onlyAt(int keta, int i, QChar c) {
    QString s(keta, u' ');
    s[i] = c;
    return s;
}

} // namespace

class TestDigitRender : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void faces_data();
    void faces();
    void pictureHeight_data();
    void pictureHeight();
    void litPositions_data();
    void litPositions();
    void lampTestShowsEverySegment_data();
    void lampTestShowsEverySegment();
    void resizedCellSpansItsWidth_data();
    void resizedCellSpansItsWidth();
    void ratioTwoIsDrawnAtDeviceResolution();
    void ketaZeroShowsOnlyBackground_data();
    void ketaZeroShowsOnlyBackground();
    void coloursAreExact();
    void previewPositions();
    void previewLampTest_data();
    void previewLampTest();
};

// QtTest runs this slot before the others, which need the faces for drawing. The single substitute
// shows that registering twice adds no duplicate.
void TestDigitRender::initTestCase() {
    registerDigitFaces();
    registerDigitFaces(); // a second call changes nothing
    QCOMPARE(QFont::substitutes(u"M_DegitC"_qs).size(), 1);
}

void TestDigitRender::faces_data() {
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("face");
    QTest::newRow("0") << 0 << u"M_DegitA"_qs;
    QTest::newRow("1") << 1 << u"M_DegitB"_qs;
    QTest::newRow("2 (fare cells)") << 2 << u"M_DegitC"_qs;
    QTest::newRow("other") << 7 << u"M_DegitA"_qs;
}

void TestDigitRender::faces() {
    QFETCH(int, style);
    QFETCH(QString, face);
    QCOMPARE(digitFaceName(style), face);
    // The name resolves to an installed seven-segment family.
    const QFontInfo info{QFont(face)};
    // QFontInfo reports the family that was really matched, so a fallback font is noticed; QFont
    // would only repeat the requested name.
    QCOMPARE(info.family(), digitFaceFamily(face));
    QVERIFY(info.family().startsWith(u"DSEG7"));
}

void TestDigitRender::pictureHeight_data() {
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("stretched");
    QTest::newRow("fare cell 34") << 34 << 39;
    QTest::newRow("10: 11.5 to even 12") << 10 << 12;
    QTest::newRow("30: 34.5 to even 34") << 30 << 34;
    QTest::newRow("22: 25.3") << 22 << 25;
    QTest::newRow("0") << 0 << 0;
}

// The expected heights are 1.15 times the cell height, with halves rounded to the even number: 34
// gives 39.1 and so 39, 10 gives 11.5 and so 12, but 30 gives 34.5 and so 34. The picture is one
// less than the cell in width, 87 for 88.
void TestDigitRender::pictureHeight() {
    QFETCH(int, height);
    QFETCH(int, stretched);
    QCOMPARE(digitgeometry::scaledPictureHeight(height), stretched);
    QCOMPARE(digitgeometry::scaledPictureRect(QSize(88, height)), QRectF(0, 0, 87, stretched));
}

void TestDigitRender::litPositions_data() {
    QTest::addColumn<Value>("value");
    QTest::addColumn<int>("zeroMode");
    QTest::addColumn<int>("fillZero");
    QTest::addColumn<int>("shift");
    QTest::addColumn<QString>("positions");

    QTest::newRow("5") << Value(5) << 0 << 0 << 0 << u"   5"_qs;
    QTest::newRow("12345") << Value(12345) << 0 << 0 << 0 << u"2345"_qs;
    QTest::newRow("-1") << Value(-1) << 0 << 0 << 0 << u"  -1"_qs;
    QTest::newRow("210 shifted") << Value(210) << 0 << 0 << 1 << u"210 "_qs;
    QTest::newRow("7 with zeros") << Value("7") << 0 << 3 << 0 << u" 007"_qs;
    QTest::newRow("0 blank") << Value(0) << 0 << 0 << 0 << u"    "_qs;
    // The point has no advance in the face: it must stay in its own position and leave
    // the 5 where a 5 alone would be.
    QTest::newRow("1.5") << Value(1.5) << 0 << 0 << 0 << u" 1.5"_qs;
    QTest::newRow("lamp test") << Value("8888") << 0 << 0 << 0 << u"8888"_qs;
}

void TestDigitRender::litPositions() {
    QFETCH(Value, value);
    QFETCH(int, zeroMode);
    QFETCH(int, fillZero);
    QFETCH(int, shift);
    QFETCH(QString, positions);

    const QSize size(88, 34);
    DegitPropertyStore store;
    // Must match the default style of scaledCell, since the reference pictures are drawn with it
    // and compared pixel for pixel.
    store.write(u"DegitStyle"_qs, 2);
    M_DegitEm cell;
    cell.ReadProperties(store);
    cell.resize(size);
    cell.setBackColor(kBack);
    cell.setBaseForeColor(kBase);
    cell.setDegitForeColor(kLit);
    cell.setZeroMode(qint16(zeroMode));
    cell.setFillZero(qint16(fillZero));
    cell.setShift(qint16(shift));
    // Comes after the settings, because ZeroMode and FillZero do not redraw by themselves and take
    // effect with the next value.
    cell.setValue(value);
    QCOMPARE(cell.litText(), positions);

    const QImage image = cell.renderedImage();
    const QImage blank = scaledCell(u"    "_qs, size);
    QList<bool> columnInLitBand(image.width(), false);
    for (int i = 0; i < 4; ++i) {
        const QRect b = band(image, size, 4, i);
        const QChar c = positions.at(i);
        if (c == u' ') {
            QVERIFY2(image.copy(b) == blank.copy(b), qPrintable(u"position %1 shows only the dim 8"_qs.arg(i)));
            continue;
        }
        const QImage alone = scaledCell(onlyAt(4, i, c), size);
        QVERIFY2(image.copy(b) == alone.copy(b), qPrintable(u"position %1 is its glyph alone"_qs.arg(i)));
        QVERIFY(litCount(image, b) > 0);
        for (int x = b.left(); x <= b.right(); ++x)
            columnInLitBand[x] = true;
    }
    // Columns shared by two positions belong to no band, so they are checked here too: lit glyphs
    // may not spill over an edge, even between two lit neighbours.
    for (int x = 0; x < image.width(); ++x)
        if (!columnInLitBand[x])
            QVERIFY2(litCount(image, QRect(x, 0, 1, image.height())) == 0,
                     qPrintable(u"no lit pixel in column %1"_qs.arg(x)));
}

void TestDigitRender::lampTestShowsEverySegment_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<qreal>("dpr");
    QTest::newRow("fare cell 88x34") << QSize(88, 34) << 1.0;
    QTest::newRow("fare cell at ratio 2") << QSize(88, 34) << 2.0;
    QTest::newRow("larger 176x68") << QSize(176, 68) << 1.0;
    QTest::newRow("narrow 66x34") << QSize(66, 34) << 1.0;
    QTest::newRow("flat 140x30") << QSize(140, 30) << 1.0;
}

void TestDigitRender::lampTestShowsEverySegment() {
    QFETCH(QSize, size);
    QFETCH(qreal, dpr);
    for (int style : {0, 1, 2}) {
        const QImage image = scaledCell(u"8888"_qs, size, dpr, style);
        for (int i = 0; i < 4; ++i) {
            verifyFullEight(image, band(image, size, 4, i));
            // A failed check inside verifyFullEight returns only from that helper, so the loop has
            // to stop itself.
            if (QTest::currentTestFailed())
                return;
        }
    }
}

void TestDigitRender::resizedCellSpansItsWidth_data() {
    QTest::addColumn<int>("keta");
    QTest::addColumn<int>("width");
    QTest::newRow("4 in 88") << 4 << 88;
    QTest::newRow("4 in 150") << 4 << 150;
    QTest::newRow("4 in 60") << 4 << 60;
    QTest::newRow("6 in 200") << 6 << 200;
    QTest::newRow("2 in 88") << 2 << 88;
}

void TestDigitRender::resizedCellSpansItsWidth() {
    QFETCH(int, keta);
    QFETCH(int, width);
    M_DegitEm cell;
    cell.ReadProperties({});
    cell.setBackColor(kBack);
    cell.setBaseForeColor(kBase);
    cell.setDegitForeColor(kLit);
    cell.setKeta(qint16(keta));
    cell.resize(88, 34);
    // Lights an 8 in each position. The picture is then fetched once at the old size, so the later
    // resize has a finished drawing to replace.
    cell.ResetDegit(true);
    (void)cell.renderedImage();
    cell.resize(width, 34); // the resize alone redraws
    const QImage image = cell.renderedImage();
    QCOMPARE(image.size(), QSize(width, 34));

    const auto lit = runs(0, width - 1, [&](int x) { return litCount(image, QRect(x, 0, 1, 34)) > 0; });
    QCOMPARE(lit.size(), keta);
    // The width of one position: 87 / 4 is 21.75 for four positions in 88. The first digit must
    // then start by column 5 and the last one end at column 82 or later.
    const double cw = (width - 1.0) / keta;
    QVERIFY2(lit.first().first <= cw * 0.25, "first digit starts at the left edge");
    QVERIFY2(lit.last().second >= width - 1 - cw * 0.25, "last digit ends at the right edge");
    for (int i = 0; i < keta; ++i) {
        QVERIFY(lit[i].first >= i * cw - 0.5);
        QVERIFY(lit[i].second <= (i + 1) * cw + 0.5);
    }
}

void TestDigitRender::ratioTwoIsDrawnAtDeviceResolution() {
    const QImage image = scaledCell(u"-108"_qs, QSize(88, 34), 2);
    QCOMPARE(image.size(), QSize(176, 68));
    QCOMPARE(image.devicePixelRatio(), 2.0);
    // An image drawn at ratio 1 and enlarged has uniform 2 x 2 blocks; edges drawn at
    // device resolution do not.
    int detailed = 0;
    for (int y = 0; y + 1 < image.height(); y += 2)
        for (int x = 0; x + 1 < image.width(); x += 2) {
            const QRgb p = image.pixel(x, y);
            // Adds at most 1 for each 2 x 2 block, when any of its other three pixels differs from
            // the top left one. There are 88 * 34 = 2992 blocks, of which more than 100 must show
            // such detail.
            detailed += p != image.pixel(x + 1, y) || p != image.pixel(x, y + 1) || p != image.pixel(x + 1, y + 1);
        }
    QVERIFY2(detailed > 100, qPrintable(QString::number(detailed)));
}

void TestDigitRender::ketaZeroShowsOnlyBackground_data() {
    QTest::addColumn<int>("keta");
    QTest::newRow("0") << 0;
    QTest::newRow("-2") << -2;
}

void TestDigitRender::ketaZeroShowsOnlyBackground() {
    QFETCH(int, keta);
    M_DegitEm cell;
    cell.ReadProperties({});
    cell.resize(88, 34);
    cell.setBackColor(0x123456);
    cell.setKeta(qint16(keta));
    cell.setValue(5);
    // Without positions not even the unlit 8s are drawn, although a value is set. The colour is
    // stored with blue highest, so 0x123456 has red 0x56, green 0x34 and blue 0x12.
    const QImage image = cell.renderedImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            QCOMPARE(image.pixel(x, y), qRgb(0x56, 0x34, 0x12));
}

void TestDigitRender::coloursAreExact() {
    M_DegitEm cell;
    cell.ReadProperties({});
    cell.resize(88, 34);
    cell.setValue(42);
    const QImage image = cell.renderedImage();
    QSet<QRgb> colours;
    // The alpha byte is forced to full because qRgb yields opaque colours and the set compares
    // whole pixel values. Edges add blended colours, so the test only asks whether the exact ones
    // occur.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y) | 0xFF000000);
    QCOMPARE(image.pixel(0, 0), qRgb(0x80, 0x80, 0x80));          // BackColor 0x808080
    QCOMPARE(image.pixel(87, 33), qRgb(0x80, 0x80, 0x80));
    QVERIFY(colours.contains(qRgb(0x96, 0x96, 0x96)));            // BaseForeColor 0x969696
    QVERIFY(colours.contains(qRgb(0xF8, 0xD2, 0x72)));            // DegitForeColor 0x72D2F8
}

void TestDigitRender::previewPositions() {
    M_Degit cell;
    cell.ReadProperties({});
    cell.setBackColor(kBack);
    cell.setBaseForeColor(kBase);
    cell.setDegitForeColor(kLit);
    // Needed although 0 is already stored: reading the store does not size the cell, and the bands
    // below rely on 52 / 4 = 13 pixels for each position.
    cell.setDegitSize(0);
    cell.setValue(123);
    QCOMPARE(cell.size(), QSize(52, 20));
    QCOMPARE(cell.litText(), u"123"_qs);
    const QImage image = cell.renderedImage();
    const M_Degit::TextStyle style = cell.textStyle();
    const TextCellFont font{0, 0, style.spacing, style.bold};
    QImage blank;
    renderTextCell(blank, cell.size(), 1, 4, QString(), font, kColors);
    QVERIFY(image.copy(fixedBand(image, 13, 0)) == blank.copy(fixedBand(image, 13, 0)));
    for (int i = 1; i < 4; ++i) {
        // The digit alone, moved to its position by trailing unlit positions.
        QImage alone;
        // The text is set flush right, so trailing blanks push the digit left: i = 1 gives the 1
        // and two blanks, i = 3 gives the 3 with none.
        renderTextCell(alone, cell.size(), 1, 4, QString(u"123"_qs.at(i - 1)) + QString(3 - i, u' '), font, kColors);
        const QRect b = fixedBand(image, 13, i);
        QVERIFY2(image.copy(b) == alone.copy(b), qPrintable(u"position %1"_qs.arg(i)));
        QVERIFY(litCount(image, b) > 0);
    }
}

void TestDigitRender::previewLampTest_data() {
    QTest::addColumn<int>("degitSize");
    QTest::addColumn<int>("digitWidth");
    // The widths are a quarter of the preview's widths at Keta 4, here 52 / 4; they must change
    // together with the sizes that setDegitSize applies.
    QTest::newRow("size 0") << 0 << 13;
    QTest::newRow("size 1") << 1 << 17;
    QTest::newRow("size 2") << 2 << 19;
    QTest::newRow("size 3") << 3 << 11;
}

void TestDigitRender::previewLampTest() {
    QFETCH(int, degitSize);
    QFETCH(int, digitWidth);
    M_Degit cell;
    cell.ReadProperties({});
    cell.setBackColor(kBack);
    cell.setBaseForeColor(kBase);
    cell.setDegitForeColor(kLit);
    cell.setDegitSize(qint16(degitSize));
    cell.ResetDegit(true);
    const QImage image = cell.renderedImage();
    for (int i = 0; i < 4; ++i) {
        verifyFullEight(image, fixedBand(image, digitWidth, i));
        if (QTest::currentTestFailed())
            return;
    }
}

QTEST_MAIN(TestDigitRender)
#include "test_digitrender.moc"
