// SPDX-License-Identifier: GPL-3.0-or-later
// The dot rasteriser (sampling, faces, replacements, the prefix) and the ChimeiCtl_KX
// control (properties, property store, drawing, scrolling on an injected clock).
#include <QtTest>

#include <QFontInfo>
#include <QProcess>
#include <cstdio>
#include <QMetaProperty>
#include <QBackingStore>
#include <QLabel>

#include "controls/stopname/chimeictl.h"
#include "controls/stopname/fontsubst.h"
#include "text/sjis.h"

using namespace chimei;

namespace {

DotGrid cellDots(const QString& cell, int fontMode = 0, bool bold = false) {
    SampleSurface p3;
    return sampleCell(p3, cell, fontMode, bold);
}

// Dots of a text printed as it is, without the rasteriser's rules.
DotGrid printedDots(const QString& text, Face face, int x = 0) {
    SampleSurface p3;
    p3.setFamily(faceFamily(face));
    p3.print(text, x, 1);
    return p3.sample();
}

QString gridMessage(const DotGrid& a, const DotGrid& b) {
    return u"\n"_qs + a.toText() + u"vs\n"_qs + b.toText();
}

bool hasColor(const QImage& img, QRgb color, const QRect& area = {}) {
    const QRect r = area.isNull() ? img.rect() : area.intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF))
                return true;
    return false;
}

// The control's pixels are Picture1's, placed at (left, -1), over the frame colour.
void compareWithSurface(ChimeiCtl_KX& ctl) {
    const QImage shown = ctl.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage& s = ctl.surface();
    const int left = ctl.surfaceLeft();
    const QRgb frame = rgbFromBgr(ctl.BackColor()) & 0xFFFFFF;
    for (int y = 0; y < ChimeiCtl_KX::kHeight; ++y)
        for (int x = 0; x < ChimeiCtl_KX::kWidth; ++x) {
            const int sx = x - left;
            const int sy = y + 1;
            const QRgb want = (sx >= 0 && sx < s.width()) ? (s.pixel(sx, sy) & 0xFFFFFF) : frame;
            if ((shown.pixel(x, y) & 0xFFFFFF) != want)
                QFAIL(qPrintable(u"pixel %1,%2 with the surface at %3"_qs.arg(x).arg(y).arg(left)));
        }
}

// The 4-connected blocks of one colour: bounding box and pixel count of each.
struct Block {
    QRect box;
    int pixels = 0;
    bool solid() const { return pixels == box.width() * box.height(); }
};
QList<Block> blocksOf(const QImage& img, QRgb color) {
    QList<Block> blocks;
    QList<bool> seen(qsizetype(img.width()) * img.height(), false);
    const auto is = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < img.width() && y < img.height() && (img.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF);
    };
    for (int y0 = 0; y0 < img.height(); ++y0)
        for (int x0 = 0; x0 < img.width(); ++x0) {
            if (!is(x0, y0) || seen[qsizetype(y0) * img.width() + x0])
                continue;
            Block b;
            QList<QPoint> todo{QPoint(x0, y0)};
            seen[qsizetype(y0) * img.width() + x0] = true;
            while (!todo.isEmpty()) {
                const QPoint q = todo.takeLast();
                b.box = b.box.isNull() ? QRect(q, q) : b.box.united(QRect(q, q));
                ++b.pixels;
                for (QPoint n : {q + QPoint(1, 0), q - QPoint(1, 0), q + QPoint(0, 1), q - QPoint(0, 1)})
                    if (is(n.x(), n.y()) && !seen[qsizetype(n.y()) * img.width() + n.x()]) {
                        seen[qsizetype(n.y()) * img.width() + n.x()] = true;
                        todo.append(n);
                    }
            }
            blocks.append(b);
        }
    return blocks;
}

}  // namespace

class TestStopName : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Rasteriser.
    void fontSubstitutes();
    void blackIsTheOnlyInk();
    void sampleFace_data();
    void sampleFace();
    void glyphPlacement();
    void halfWidthPair();
    void replacements_data();
    void replacements();
    void greyIsNoDot();
    void dotGeometry();
    void scaledDotsAreEqualSquares_data();
    void scaledDotsAreEqualSquares();
    void samplingIgnoresTheScreenScale();
    void prefixSizes();
    void prefixFaces_data();
    void prefixFaces();
    void boldIsWider();

    // Control.
    void newInstance();
    void settersNameTheProperty_data();
    void settersNameTheProperty();
    void tsugiwaModeSetter_data();
    void tsugiwaModeSetter();
    void propertyStore();
    void propertyStoreBadValues();
    void drawsTheLayout_data();
    void drawsTheLayout();
    void mixedWidthCells_data();
    void mixedWidthCells();
    void longNameIsBounded_data();
    void longNameIsBounded();
    void colours();
    void backColorErases();
    void zoomedLineDrawsSquareDots_data();
    void zoomedLineDrawsSquareDots();
    void scrollsOnTheClock();
    void speedZeroBecomesOne();
    void alternation_data();
    void alternation();
    void alternationEnds();
    void alternationFollowsASpeedChange();
    void alternationOnTheRealClock();
    void newTextEndsScroll_data();
    void newTextEndsScroll();
    void emptyTextKeepsScrolling();
    void sliderChangeMidPass();
    void timerPacing();
    void scrollsInRealTime();
    void windowShowsEveryFrame_data();
    void windowShowsEveryFrame();
    void scaledScreenShowsEveryFrame_data();
    void scaledScreenShowsEveryFrame();
};

// ---- rasteriser

void TestStopName::fontSubstitutes() {
    installFontSubstitutes();
    installFontSubstitutes();
    const QStringList gothic = QFont::substitutes(QString::fromUtf16(kGothicFace));
    qsizetype ipa = 0;
    for (const QString& s : gothic)
        ipa += s.compare(u"IPAGothic"_qs, Qt::CaseInsensitive) == 0;
    QCOMPARE(ipa, 1);
    QCOMPARE(QFontInfo(QFont(QString::fromUtf16(kGothicFace))).family(), u"IPAGothic"_qs);
    QCOMPARE(QFontInfo(QFont(QString::fromUtf16(kMinchoFace))).family(), u"IPAMincho"_qs);
}

void TestStopName::blackIsTheOnlyInk() {
    // Smoothed glyphs would leave grey pixels that silently drop out as dots.
    for (Face face : {Face::Gothic, Face::Mincho})
        for (bool bold : {false, true}) {
            SampleSurface p3;
            p3.setFamily(faceFamily(face));
            p3.setBold(bold);
            p3.print(u"鬱"_qs, 0, 1);
            int black = 0;
            for (int y = 0; y < 14; ++y)
                for (int x = 0; x < 14; ++x) {
                    const QRgb px = p3.image().pixel(x, y) & 0xFFFFFF;
                    QVERIFY2(px == 0 || px == 0xFFFFFF, qPrintable(QString::number(px, 16)));
                    black += px == 0;
                }
            QVERIFY(black > 30);
        }
}

void TestStopName::sampleFace_data() {
    QTest::addColumn<int>("fontMode");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<bool>("mincho");
    QTest::newRow("mode 0 kanji Gothic") << 0 << u"駅"_qs << false;
    QTest::newRow("mode 1 kanji Mincho") << 1 << u"駅"_qs << true;
    QTest::newRow("mode 2 kanji Gothic") << 2 << u"駅"_qs << false;
    QTest::newRow("mode 2 kana Mincho") << 2 << u"あ"_qs << true;
    QTest::newRow("mode 2 half-width letters Gothic") << 2 << u"AB"_qs << false;
    QTest::newRow("mode 3 kana Gothic") << 3 << u"あ"_qs << false;
    QTest::newRow("mode 4 full-width letter Gothic") << 4 << u"Ａ"_qs << false;
    QTest::newRow("mode 4 half-width letter Mincho") << 4 << u"A"_qs << true;
    QTest::newRow("mode 7 acts as 0") << 7 << u"駅"_qs << false;
}

void TestStopName::sampleFace() {
    QFETCH(int, fontMode);
    QFETCH(QString, cell);
    QFETCH(bool, mincho);
    SampleSurface p3;
    const DotGrid dots = sampleCell(p3, cell, fontMode, false);
    const Face face = mincho ? Face::Mincho : Face::Gothic;
    QCOMPARE(p3.family(), faceFamily(face));
    QCOMPARE(QFontInfo(p3.font()).family(), mincho ? u"IPAMincho"_qs : u"IPAGothic"_qs);
    const DotGrid expected = printedDots(cell, face);
    QVERIFY2(dots == expected, qPrintable(gridMessage(dots, expected)));
    // The faces really differ as dots, or the rule could not be seen.
    const DotGrid other = printedDots(cell, mincho ? Face::Gothic : Face::Mincho);
    QVERIFY(dots != other);
}

void TestStopName::glyphPlacement() {
    // Printed from row 1: the first sample row stays empty, the glyph fills at most 13 × 13.
    for (const QString& cell : {u"駅"_qs, u"門"_qs, u"■"_qs}) {
        const DotGrid d = cellDots(cell);
        QVERIFY(!d.isEmpty());
        for (int i = 0; i < 14; ++i) {
            QVERIFY2(!d.lit(i, 0), qPrintable(cell + d.toText()));
            QVERIFY2(!d.lit(13, i), qPrintable(cell + d.toText()));
        }
    }
    // ■ fills its 13-pixel cell: the grid sits right under row 0.
    QVERIFY(cellDots(u"■"_qs).lit(6, 2));
    QVERIFY(cellDots(u""_qs).isEmpty());
}

void TestStopName::halfWidthPair() {
    // Two half-width characters print side by side, the second one advance (7 px) on.
    const DotGrid ab = cellDots(u"AB"_qs);
    DotGrid both = printedDots(u"A"_qs, Face::Gothic);
    const DotGrid b = printedDots(u"B"_qs, Face::Gothic, 7);
    for (int j = 0; j < 14; ++j)
        for (int i = 0; i < 14; ++i)
            if (b.lit(i, j))
                both.set(i, j);
    QVERIFY2(ab == both, qPrintable(gridMessage(ab, both)));
    bool right = false;
    for (int j = 0; j < 14; ++j)
        right = right || ab.lit(9, j) || ab.lit(10, j);
    QVERIFY(right);
}

void TestStopName::replacements_data() {
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("drawnAs");
    QTest::newRow("丨 as ー") << u"丨"_qs << u"ー"_qs;
    QTest::newRow("｜ as －") << u"｜"_qs << u"－"_qs;
    QTest::newRow("↓ as →") << u"↓"_qs << u"→"_qs;
    QTest::newRow("↑ as ←") << u"↑"_qs << u"←"_qs;
}

void TestStopName::replacements() {
    QFETCH(QString, cell);
    QFETCH(QString, drawnAs);
    for (int mode : {0, 2, 3}) {
        const DotGrid got = cellDots(cell, mode);
        const DotGrid want = cellDots(drawnAs, mode);
        QVERIFY(!want.isEmpty());
        QVERIFY2(got == want, qPrintable(gridMessage(got, want)));
        // The glyph itself looks different: a replacement that did nothing would show.
        QVERIFY(got != printedDots(cell, faceForCell(mode, cell)));
    }
}

void TestStopName::greyIsNoDot() {
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(Qt::white);
    img.setPixel(1, 1, qRgb(0, 0, 0));
    img.setPixel(2, 1, qRgb(1, 1, 1));     // near black, as smoothing leaves
    img.setPixel(3, 1, qRgb(128, 128, 128));
    img.setPixel(13, 13, qRgb(0, 0, 0));
    img.setPixel(14, 1, qRgb(0, 0, 0));    // outside the 14 × 14 sample
    img.setPixel(1, 14, qRgb(0, 0, 0));
    const DotGrid d = DotGrid::fromImage(img);
    QCOMPARE(d.count(), 2);
    QVERIFY(d.lit(1, 1));
    QVERIFY(d.lit(13, 13));
    QVERIFY(!d.lit(2, 1));
}

void TestStopName::dotGeometry() {
    DotGrid d;
    d.set(0, 0);
    d.set(1, 0);
    d.set(13, 13);
    QImage s(60, 40, QImage::Format_RGB32);
    s.fill(Qt::black);
    const QRgb c = qRgb(255, 190, 0);
    drawDots(s, 10, 0, d, c);
    // 2 × 2 dots, 3 px pitch, 1 px gap.
    for (QPoint p : {QPoint(10, 0), QPoint(11, 1), QPoint(13, 0), QPoint(14, 1)})
        QCOMPARE(s.pixel(p), c);
    for (QPoint p : {QPoint(12, 0), QPoint(12, 1), QPoint(10, 2), QPoint(9, 0)})
        QVERIFY(s.pixel(p) != c);
    // Dot (13, 13) at (49, 39): its lower row lies outside the 40-pixel surface.
    QCOMPARE(s.pixel(49, 39), c);
    QCOMPARE(s.pixel(50, 39), c);
    QVERIFY(s.pixel(51, 39) != c);
    // Drawing past any edge is clipped, not a crash.
    drawDots(s, -20, -20, d, c);
    drawDots(s, 55, 30, d, c);
}

void TestStopName::scaledDotsAreEqualSquares_data() {
    QTest::addColumn<qreal>("scale");
    QTest::newRow("1x") << 1.0;
    // Plain image scaling gives 2- and 3-pixel dots in turn at 1.25 and 1.75.
    QTest::newRow("1.25x") << 1.25;
    QTest::newRow("1.5x") << 1.5;
    QTest::newRow("1.75x") << 1.75;
    QTest::newRow("2x") << 2.0;
    QTest::newRow("3x") << 3.0;
}

void TestStopName::scaledDotsAreEqualSquares() {
    QFETCH(qreal, scale);
    DotGrid d;
    for (QPoint p : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(5, 7), QPoint(6, 7), QPoint(13, 13)})
        d.set(p.x(), p.y());
    QImage s(qCeil(60 * scale), qCeil(45 * scale), QImage::Format_RGB32);
    s.fill(Qt::black);
    const QRgb c = qRgb(255, 190, 0);
    drawDotsScaled(s, 7, 1, d, c, scale);
    const QList<Block> blocks = blocksOf(s, c);
    // Neighbouring dots never touch: every dot is a block of its own.
    QCOMPARE(blocks.size(), d.count());
    for (const Block& b : blocks) {
        QVERIFY(b.solid());
        QCOMPARE(b.box.size(), blocks.first().box.size());
        QCOMPARE(b.box.width(), b.box.height());
        QVERIFY(qAbs(b.box.width() - 2 * scale) <= 0.5);
    }
    // Nothing but the dot colour and the background.
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            QVERIFY(s.pixel(x, y) == c || s.pixel(x, y) == qRgb(0, 0, 0));
}

void TestStopName::samplingIgnoresTheScreenScale() {
    // Qt renders text unhinted once a screen scale is active; the sampled glyphs, so the
    // dots, must still be those of 1×. This program itself, run on a scaled screen, prints
    // the dots it samples, to compare with those sampled here.
    const QStringList cells{u"役"_qs, u"所"_qs, u"前"_qs, u"駅"_qs, u"AB"_qs, u"ｴｷ"_qs};
    const auto dotsHere = [&] {
        QString out;
        for (const QString& c : cells)
            out += cellDots(c).toText() + cellDots(c, 1, true).toText();
        return out;
    };
    if (qEnvironmentVariableIsSet("ZELMORA_PRINT_DOTS")) {
        std::fputs(qPrintable(u"<dots>"_qs + dotsHere() + u"</dots>\n"_qs), stdout);
        return;
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_SCALE_FACTOR"_qs, u"2"_qs);
    env.insert(u"ZELMORA_PRINT_DOTS"_qs, u"1"_qs);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {u"samplingIgnoresTheScreenScale"_qs});
    QVERIFY(child.waitForFinished(60000));
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    const qsizetype from = out.indexOf(u"<dots>"_qs), to = out.indexOf(u"</dots>"_qs);
    QVERIFY2(from >= 0 && to > from, qPrintable(out));
    QCOMPARE(out.mid(from + 6, to - from - 6), dotsHere());
}

void TestStopName::prefixSizes() {
    SampleSurface p3;
    QCOMPARE(p3.pointSize(), 9.75);
    const TsugiwaDots small = sampleTsugiwa(p3, 1, 0, false);
    QCOMPARE(p3.pointSize(), 10.0);
    QVERIFY(!p3.bold());
    const TsugiwaDots same = sampleTsugiwa(p3, 2, 0, false);

    // 次 is the same 10 pt glyph from row 1 as a name cell.
    QCOMPARE(small.tsugi, cellDots(u"次"_qs));
    QCOMPARE(same.tsugi, small.tsugi);
    // Mode 2: は like a name cell; mode 1: a smaller glyph from dot row 4.
    QCOMPARE(same.wa, cellDots(u"は"_qs));
    QVERIFY(small.wa != same.wa);
    int topRow = 14;
    for (int j = 13; j >= 0; --j)
        for (int i = 0; i < 14; ++i)
            if (small.wa.lit(i, j))
                topRow = j;
    QVERIFY2(topRow >= 4, qPrintable(small.wa.toText()));
    QVERIFY(small.wa.count() < same.wa.count());
    QVERIFY(!small.wa.isEmpty());
}

void TestStopName::prefixFaces_data() {
    QTest::addColumn<int>("fontMode");
    QTest::addColumn<bool>("tsugiMincho");
    QTest::addColumn<bool>("waMincho");
    QTest::newRow("0 Gothic") << 0 << false << false;
    QTest::newRow("1 は Mincho") << 1 << false << true;
    QTest::newRow("2 Mincho") << 2 << true << true;
    QTest::newRow("3 次 Mincho") << 3 << true << false;
    QTest::newRow("9 out of range: Gothic") << 9 << false << false;
}

void TestStopName::prefixFaces() {
    QFETCH(int, fontMode);
    QFETCH(bool, tsugiMincho);
    QFETCH(bool, waMincho);
    SampleSurface p3;
    p3.setFamily(faceFamily(Face::Mincho));  // a name cell drawn before in Mincho
    const TsugiwaDots t = sampleTsugiwa(p3, 2, fontMode, false);
    QCOMPARE(t.tsugi, cellDots(u"次"_qs, tsugiMincho ? 1 : 0));
    QCOMPARE(t.wa, cellDots(u"は"_qs, waMincho ? 1 : 0));
}

void TestStopName::boldIsWider() {
    const DotGrid regular = cellDots(u"川"_qs);
    const DotGrid bold = cellDots(u"川"_qs, 0, true);
    QVERIFY(bold.count() > regular.count());
    // Every regular dot stays lit: bold only adds ink.
    for (int j = 0; j < 14; ++j)
        for (int i = 0; i < 14; ++i)
            if (regular.lit(i, j))
                QVERIFY(bold.lit(i, j));
}

// ---- control

void TestStopName::newInstance() {
    ChimeiCtl_KX ctl;
    QCOMPARE(ctl.size(), QSize(390, 39));
    QCOMPARE(ctl.Speed(), 5);
    QCOMPARE(ctl.ScrollStartWait(), 1500);
    QCOMPARE(ctl.Mode(), 0);
    QCOMPARE(ctl.FontMode(), 0);
    QCOMPARE(ctl.FontBold(), false);
    QCOMPARE(ctl.TsugiwaMode(), 0);
    QCOMPARE(ctl.TsugiwaColor(), 7977471u);
    QCOMPARE(ctl.TsugiwaFontMode(), 0);
    QCOMPARE(ctl.TsugiwaBold(), false);
    QCOMPARE(ctl.BackColor(), 0x404040u);
    QCOMPARE(ctl.ForeColor(), 0x80C0FFu);
    QVERIFY(ctl.isBlank());
    QVERIFY(!ctl.isScrolling());
    QVERIFY(ctl.StopScroll());
    QCOMPARE(ctl.sampleSurface().family(), QString::fromUtf16(kGothicFace));
    QCOMPARE(ctl.sampleSurface().pointSize(), 9.75);
    // 0x00BBGGRR: 0x80C0FF is red FF, green C0, blue 80.
    QCOMPARE(rgbFromBgr(ctl.ForeColor()), qRgb(0xFF, 0xC0, 0x80));
}

void TestStopName::settersNameTheProperty_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("BackColor") << u"BackColor"_qs << QVariant(0x112233u);
    QTest::newRow("ForeColor") << u"ForeColor"_qs << QVariant(0x00BEFFu);
    QTest::newRow("Speed") << u"Speed"_qs << QVariant(300);
    QTest::newRow("ScrollStartWait") << u"ScrollStartWait"_qs << QVariant(0);
    QTest::newRow("Mode") << u"Mode"_qs << QVariant(3);
    QTest::newRow("Appearance") << u"Appearance"_qs << QVariant(0);
    QTest::newRow("FontMode") << u"FontMode"_qs << QVariant(4);
    QTest::newRow("FontBold") << u"FontBold"_qs << QVariant(true);
    QTest::newRow("TsugiwaMode") << u"TsugiwaMode"_qs << QVariant(2);
    QTest::newRow("TsugiwaColor") << u"TsugiwaColor"_qs << QVariant(0x0000FFu);
    QTest::newRow("TsugiwaFontMode") << u"TsugiwaFontMode"_qs << QVariant(3);
    QTest::newRow("TsugiwaBold") << u"TsugiwaBold"_qs << QVariant(true);
}

void TestStopName::settersNameTheProperty() {
    QFETCH(QString, name);
    QFETCH(QVariant, value);
    ChimeiCtl_KX ctl;
    QSignalSpy spy(&ctl, &ChimeiCtl_KX::propertyChanged);
    QVERIFY(ctl.setProperty(name.toLatin1().constData(), value));
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), name);
    QCOMPARE(ctl.property(name.toLatin1().constData()), value);
    // The store knows the same name.
    bool listed = false;
    for (const auto& def : ChimeiCtl_KX::propertyTable())
        listed = listed || name == QLatin1String(def.name);
    QVERIFY(listed);
}

void TestStopName::tsugiwaModeSetter_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("readBack");
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("1") << 1 << 1;
    QTest::newRow("2") << 2 << 2;
    QTest::newRow("3 reads 0") << 3 << 0;
    QTest::newRow("-1 (no list entry chosen) reads 0") << -1 << 0;
    QTest::newRow("large reads 0") << 40000 << 0;
}

void TestStopName::tsugiwaModeSetter() {
    QFETCH(int, value);
    QFETCH(int, readBack);
    ChimeiCtl_KX ctl;
    ctl.setTsugiwaMode(1);
    ctl.setTsugiwaMode(value);
    QCOMPARE(ctl.TsugiwaMode(), readBack);
}

void TestStopName::propertyStore() {
    // A new instance differs from the store's defaults only in its colours.
    ChimeiCtl_KX fresh;
    QVariantMap bag = fresh.writeProperties();
    QCOMPARE(bag.keys(), (QStringList{u"BackColor"_qs, u"ForeColor"_qs}));
    QCOMPARE(bag.value(u"BackColor"_qs).toInt(), 0x404040);

    // Reading nothing gives every default.
    ChimeiCtl_KX empty;
    empty.readProperties({});
    QCOMPARE(empty.BackColor(), 8421504u);
    QCOMPARE(empty.ForeColor(), 48895u);
    QVERIFY(empty.writeProperties().isEmpty());

    // A round trip keeps every field; only changed values are written.
    ChimeiCtl_KX a;
    a.readProperties({});
    a.setSpeed(120);
    a.setTsugiwaMode(1);
    a.setTsugiwaBold(true);
    a.setTsugiwaColor(0x123456);
    bag = a.writeProperties();
    QCOMPARE(bag.size(), 4);
    ChimeiCtl_KX b;
    b.readProperties(bag);
    for (const auto& def : ChimeiCtl_KX::propertyTable())
        QCOMPARE(b.property(def.name), a.property(def.name));

    // Reading bypasses the setter's check.
    ChimeiCtl_KX c;
    c.readProperties({{u"TsugiwaMode"_qs, 3}});
    QCOMPARE(c.TsugiwaMode(), 3);
    c.SetChimei(u"本町"_qs);
    QVERIFY(c.hasTsugiwa());
}

void TestStopName::propertyStoreBadValues() {
    ChimeiCtl_KX ctl;
    ctl.readProperties({{u"Speed"_qs, u"fast"_qs}, {u"FontMode"_qs, 70000}, {u"ScrollStartWait"_qs, -100}});
    QCOMPARE(ctl.Speed(), 5);
    QCOMPARE(ctl.FontMode(), 32767);
    QCOMPARE(ctl.ScrollStartWait(), -100);
    // None of it may hang or crash the line.
    ManualClock clock;
    ctl.setClock(&clock);
    ctl.SetChimei(u"一二三四五六七八九十百千"_qs);
    QVERIFY(ctl.isScrolling());
    clock.advance(200000);
    QVERIFY(ctl.surfaceLeft() <= 390);
}

void TestStopName::drawsTheLayout_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("tsugiwaMode");
    QTest::addColumn<QList<int>>("cellX");
    QTest::addColumn<int>("left");
    QTest::addColumn<bool>("scrolls");
    using L = QList<int>;
    QTest::newRow("two cells") << u"本町"_qs << 0 << L{97, 253} << 0 << false;
    QTest::newRow("two cells, prefix") << u"本町"_qs << 2 << L{156, 273} << 0 << false;
    // A lone half-width character once stood at x 0, over 次.
    QTest::newRow("one byte after the prefix") << u"A"_qs << 1 << L{215} << 0 << false;
    QTest::newRow("ten still") << u"一二三四五六七八九十"_qs << 0 << L{0, 39, 78, 117, 156, 195, 234, 273, 312, 351}
                               << 0 << false;
    QTest::newRow("nine with prefix scroll from the right")
        << u"一二三四五六七八九"_qs << 2 << L{78, 117, 156, 195, 234, 273, 312, 351, 390} << 390 << true;
}

void TestStopName::drawsTheLayout() {
    QFETCH(QString, text);
    QFETCH(int, tsugiwaMode);
    QFETCH(QList<int>, cellX);
    QFETCH(int, left);
    QFETCH(bool, scrolls);
    ManualClock clock;
    ChimeiCtl_KX ctl;
    ctl.setClock(&clock);
    ctl.setTsugiwaMode(tsugiwaMode);
    ctl.SetChimei(text);
    QList<int> xs;
    for (const auto& c : ctl.drawnCells()) {
        xs.append(c.x);
        QCOMPARE(c.dots, cellDots(c.text));
    }
    QCOMPARE(xs, cellX);
    QCOMPARE(ctl.hasTsugiwa(), tsugiwaMode != 0);
    QCOMPARE(ctl.surface().width(), ctl.layout().surfaceWidth);
    QCOMPARE(ctl.surfaceLeft(), left);
    QCOMPARE(ctl.isScrolling(), scrolls);
    QVERIFY(!ctl.isBlank());
    // Each cell's dots are on the surface in the dot colour, where the layout put them.
    const QRgb fore = rgbFromBgr(ctl.ForeColor());
    for (const auto& c : ctl.drawnCells())
        for (int j = 0; j < 14; ++j)
            for (int i = 0; i < 14; ++i)
                if (c.dots.lit(i, j) && c.x + 3 * i < ctl.surface().width())
                    QCOMPARE(ctl.surface().pixel(c.x + 3 * i, 3 * j), fore);
    compareWithSurface(ctl);
}

void TestStopName::mixedWidthCells_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("tsugiwaMode");
    QTest::addColumn<QStringList>("cellText");
    QTest::addColumn<QList<int>>("cellX");
    using L = QList<int>;
    using S = QStringList;
    // Cut as two-byte cells these showed garbage blocks, stray half glyphs, lost or
    // off-line characters.
    QTest::newRow("大沢1丁目") << u"大沢1丁目"_qs << 0 << S{u"大"_qs, u"沢"_qs, u"1"_qs, u"丁"_qs, u"目"_qs}
                              << L{59, 117, 175, 233, 291};
    QTest::newRow("NHK前") << u"NHK前"_qs << 0 << S{u"NH"_qs, u"K"_qs, u"前"_qs} << L{97, 175, 253};
    QTest::newRow("北3条") << u"北3条"_qs << 0 << S{u"北"_qs, u"3"_qs, u"条"_qs} << L{97, 175, 253};
    QTest::newRow("北3条 after the prefix") << u"北3条"_qs << 2 << S{u"北"_qs, u"3"_qs, u"条"_qs}
                                           << L{117, 214, 311};
    QTest::newRow("第1ターミナル") << u"第1ターミナル"_qs << 0
                                  << S{u"第"_qs, u"1"_qs, u"タ"_qs, u"ー"_qs, u"ミ"_qs, u"ナ"_qs, u"ル"_qs}
                                  << L{40, 85, 130, 175, 220, 265, 310};
    QTest::newRow("ends in a half-width digit") << u"空港第2"_qs << 0
                                                << S{u"空"_qs, u"港"_qs, u"第"_qs, u"2"_qs} << L{58, 135, 212, 289};
    QTest::newRow("only full-width") << u"本町"_qs << 0 << S{u"本"_qs, u"町"_qs} << L{97, 253};
    QTest::newRow("only half-width") << u"ABｱｲ"_qs << 0 << S{u"AB"_qs, u"ｱｲ"_qs} << L{97, 253};
}

void TestStopName::mixedWidthCells() {
    QFETCH(QString, text);
    QFETCH(int, tsugiwaMode);
    QFETCH(QStringList, cellText);
    QFETCH(QList<int>, cellX);
    ManualClock clock;
    ChimeiCtl_KX ctl;
    ctl.setClock(&clock);
    ctl.setTsugiwaMode(tsugiwaMode);
    ctl.SetChimei(text);
    QVERIFY(!ctl.isScrolling());

    QStringList texts;
    QList<int> xs;
    for (const auto& c : ctl.drawnCells()) {
        texts.append(c.text);
        xs.append(c.x);
    }
    QCOMPARE(texts, cellText);
    QCOMPARE(xs, cellX);

    // Each cell looks exactly as its characters drawn alone on the line, and stands wholly
    // on it: no half glyph, no garbage, nothing past the edge.
    const QRgb fore = rgbFromBgr(ctl.ForeColor());
    const QList<ChimeiCtl_KX::DrawnCell> cells = ctl.drawnCells();
    for (qsizetype k = 0; k < cells.size(); ++k) {
        const auto& c = cells[k];
        ChimeiCtl_KX alone;
        alone.setClock(&clock);
        alone.SetChimei(c.text);
        QCOMPARE(alone.drawnCells().size(), 1);
        const DotGrid want = alone.drawnCells().first().dots;
        QVERIFY(!want.isEmpty());
        QVERIFY2(c.dots == want, qPrintable(c.text + gridMessage(c.dots, want)));
        QVERIFY(c.x + kFullPitch <= ChimeiCtl_KX::kWidth);
        // On the surface, up to where the next cell begins.
        const int end = k + 1 < cells.size() ? cells[k + 1].x : ctl.surface().width();
        for (int j = 0; j < kGridDots; ++j)
            for (int i = 0; i < kGridDots && c.x + kDotPitch * i < end; ++i) {
                const bool lit = ctl.surface().pixel(c.x + kDotPitch * i, kDotPitch * j) == fore;
                if (lit != want.lit(i, j))
                    QFAIL(qPrintable(u"%1: dot %2,%3"_qs.arg(c.text).arg(i).arg(j)));
            }
    }
    // Between the cells the line is dark.
    for (qsizetype k = 0; k + 1 < cells.size(); ++k)
        for (int x = cells[k].x + kGridSpan; x < cells[k + 1].x; ++x)
            for (int y = 0; y < kFrameHeight; ++y)
                QVERIFY(ctl.surface().pixel(x, y) != fore);
    compareWithSurface(ctl);
}

void TestStopName::longNameIsBounded_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("firstCell");
    // The longest names a fare file can hold (65,535 bytes) once froze the panel for many
    // seconds and asked for a surface 1.3 million pixels wide.
    QTest::newRow("32,767 full-width and a letter") << QString(32767, QChar(u'駅')) + u"A"_qs << u"駅"_qs;
    QTest::newRow("65,535 replacement characters") << sjis::decode(QByteArray(65535, '\xA0')) << u"??"_qs;
}

void TestStopName::longNameIsBounded() {
    QFETCH(QString, text);
    QFETCH(QString, firstCell);
    ManualClock clock;
    ChimeiCtl_KX ctl;
    ctl.setClock(&clock);
    ctl.setSpeed(2000);
    ctl.SetChimei(text);
    QVERIFY(ctl.layout().cut);
    QCOMPARE(ctl.drawnCells().size(), kMaxCells);
    QCOMPARE(ctl.surface().width(), kMaxCells * kFullPitch);
    QVERIFY(ctl.isScrolling());
    ChimeiCtl_KX alone;
    alone.SetChimei(firstCell);
    for (const auto& c : ctl.drawnCells()) {
        QCOMPARE(c.text, firstCell);
        QCOMPARE(c.dots, alone.drawnCells().first().dots);
    }
    // The last cell is drawn too, and the pass runs over the whole surface.
    const int lastX = ctl.drawnCells().last().x;
    QVERIFY(hasColor(ctl.surface(), rgbFromBgr(ctl.ForeColor()), QRect(lastX, 0, kFullPitch, kFrameHeight)));
    clock.advance(100);
    QCOMPARE(ctl.surfaceLeft(), 390 - 2000);
    compareWithSurface(ctl);
}

void TestStopName::colours() {
    ChimeiCtl_KX ctl;
    ctl.setTsugiwaMode(2);
    ctl.setForeColor(0x0000FF);     // red
    ctl.setTsugiwaColor(0xFF0000);  // blue
    ctl.setTsugiwaBold(false);
    ctl.setFontBold(true);
    QVERIFY(ctl.sampleSurface().bold());  // FontBold reaches Picture3 at once
    ctl.SetChimei(u"川"_qs);
    const QImage& s = ctl.surface();
    const QRgb red = qRgb(255, 0, 0);
    const QRgb blue = qRgb(0, 0, 255);
    QVERIFY(hasColor(s, blue, QRect(0, 0, 78, 40)));
    QVERIFY(!hasColor(s, red, QRect(0, 0, 78, 40)));
    QVERIFY(hasColor(s, red, QRect(215, 0, 41, 40)));
    QVERIFY(!hasColor(s, blue, QRect(78, 0, 312, 40)));
    // The prefix stays regular while the name is bold.
    SampleSurface p3;
    QCOMPARE(ctl.tsugiwaDots().tsugi, sampleTsugiwa(p3, 2, 0, false).tsugi);
    QCOMPARE(ctl.drawnCells().at(0).dots, cellDots(u"川"_qs, 0, true));

    // ForeColor recolours only what is drawn afterwards.
    ctl.setForeColor(0x00FF00);
    QVERIFY(hasColor(ctl.surface(), red));
    QVERIFY(!hasColor(ctl.surface(), qRgb(0, 255, 0)));
    ctl.SetChimei(u"川"_qs);
    QVERIFY(!hasColor(ctl.surface(), red));
    QVERIFY(hasColor(ctl.surface(), qRgb(0, 255, 0)));
}

void TestStopName::backColorErases() {
    ChimeiCtl_KX ctl;
    ctl.SetChimei(u"本町"_qs);
    const QRgb fore = rgbFromBgr(ctl.ForeColor());
    QVERIFY(hasColor(ctl.surface(), fore));
    ctl.setBackColor(0x102030);
    QVERIFY(ctl.isBlank());
    QVERIFY(!hasColor(ctl.surface(), fore));
    QCOMPARE(ctl.surface().pixel(100, 10), rgbFromBgr(0x102030));
    compareWithSurface(ctl);
    ctl.SetChimei(u"本町"_qs);
    QVERIFY(hasColor(ctl.surface(), fore));
}

void TestStopName::zoomedLineDrawsSquareDots_data() {
    // The line's scale is the zoom times the device pixel ratio: 1.25 and 1.75 are what a
    // 125 % or 175 % screen gives, where plain image scaling makes 2- and 3-pixel dots.
    QTest::addColumn<qreal>("zoom");
    QTest::newRow("1.25x") << 1.25;
    QTest::newRow("1.5x") << 1.5;
    QTest::newRow("1.75x") << 1.75;
    QTest::newRow("2x") << 2.0;
    QTest::newRow("3x") << 3.0;
}

void TestStopName::zoomedLineDrawsSquareDots() {
    QFETCH(qreal, zoom);
    const auto shown = [](ChimeiCtl_KX& ctl) {
        ctl.setTsugiwaMode(2);
        ctl.SetChimei(u"本町"_qs);
        return ctl.grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    ChimeiCtl_KX plain;
    ChimeiCtl_KX zoomed;
    zoomed.setFixedSize(qRound(ChimeiCtl_KX::kWidth * zoom), qRound(ChimeiCtl_KX::kHeight * zoom));
    const QImage one = shown(plain);
    const QImage big = shown(zoomed);
    const QRgb back = rgbFromBgr(zoomed.BackColor());
    const QRgb prefix = rgbFromBgr(zoomed.TsugiwaColor());
    const QRgb name = rgbFromBgr(zoomed.ForeColor());
    for (int y = 0; y < big.height(); ++y)
        for (int x = 0; x < big.width(); ++x) {
            const QRgb px = big.pixel(x, y) & 0xFFFFFF;
            QVERIFY2(px == (back & 0xFFFFFF) || px == (prefix & 0xFFFFFF) || px == (name & 0xFFFFFF),
                     qPrintable(u"blended pixel at %1,%2"_qs.arg(x).arg(y)));
        }
    for (QRgb color : {prefix, name}) {
        const QList<Block> small = blocksOf(one, color);
        const QList<Block> blocks = blocksOf(big, color);
        // The same dots, each a solid square of one size; the top row is cut by the frame.
        QCOMPARE(blocks.size(), small.size());
        QSize full;
        for (const Block& b : blocks) {
            QVERIFY(b.solid());
            if (b.box.top() > 0) {
                if (full.isEmpty())
                    full = b.box.size();
                QCOMPARE(b.box.size(), full);
            }
        }
        QCOMPARE(full.width(), full.height());
    }
}

void TestStopName::scrollsOnTheClock() {
    ManualClock clock;
    ChimeiCtl_KX ctl;
    ctl.setClock(&clock);
    ctl.setSpeed(200);  // 2 px a step
    ctl.SetChimei(u"一二三四五六七八九十百"_qs);
    QVERIFY(ctl.isScrolling());
    QVERIFY(!ctl.StopScroll());
    QCOMPARE(ctl.surface().width(), 429);
    QCOMPARE(ctl.surfaceLeft(), 390);
    clock.advance(100);
    QCOMPARE(ctl.surfaceLeft(), 190);
    compareWithSurface(ctl);
    clock.advance(309);
    QCOMPARE(ctl.surfaceLeft(), -428);  // the last dot column still in view
    compareWithSurface(ctl);
    clock.advance(1);
    QCOMPARE(ctl.surfaceLeft(), 390);   // gone: the frame stays empty for the pause
    QVERIFY(ctl.scrollPosition().paused);
    compareWithSurface(ctl);
    clock.advance(1499);
    QVERIFY(ctl.scrollPosition().paused);
    clock.advance(2);
    QVERIFY(!ctl.scrollPosition().paused);
    QCOMPARE(ctl.surfaceLeft(), 388);    // the next pass has begun
    QCOMPARE(ctl.scrollPosition().pass, 1);
}

void TestStopName::alternation_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("alternate");
    QTest::addColumn<int>("speed");
    QTest::addColumn<qint64>("firstMs");   // when the alternate takes over
    QTest::addColumn<qint64>("secondMs");  // and when the text comes back
    QTest::addColumn<QStringList>("alternateCells");
    const QStringList nextKitahama{u"Ne"_qs, u"xt"_qs, u" K"_qs, u"it"_qs, u"ah"_qs, u"am"_qs, u"a"_qs};
    QTest::newRow("both still: the chosen time each")
        << u"北浜"_qs << u"Next Kitahama"_qs << 200 << qint64(3000) << qint64(6000) << nextKitahama;
    // 11 cells after the prefix scroll: the 507 pixels of prefix and name at 2 pixels a
    // step leave the frame after (390 + 506) × 200 / 400 + 1 = 449 steps, then the 1,500 ms
    // pause; the English name then stands for 3 s.
    QTest::newRow("Japanese scrolls: one pass and its pause")
        << u"一二三四五六七八九十百"_qs << u"Next Kitahama"_qs << 200 << qint64(1949) << qint64(4949) << nextKitahama;
    const QString longEn = u"Next Kencho-mae Sogo Iryo Center Iriguchi"_qs;  // 41 bytes: scrolls
    QStringList longCells;
    for (int i = 0; i < longEn.size(); i += 2)
        longCells << longEn.mid(i, 2);
    // 21 cells on a surface of 819 pixels: (390 + 818) × 200 / 400 + 1 = 605 steps.
    QTest::newRow("English scrolls too")
        << u"北浜"_qs << longEn << 200 << qint64(3000) << qint64(3000 + 605 + 1500) << longCells;
}

void TestStopName::alternation() {
    QFETCH(QString, text);
    QFETCH(QString, alternate);
    QFETCH(int, speed);
    QFETCH(qint64, firstMs);
    QFETCH(qint64, secondMs);
    QFETCH(QStringList, alternateCells);
    ManualClock clock;
    ChimeiCtl_KX ctl;
    ctl.setClock(&clock);
    ctl.setSpeed(speed);
    ctl.setTsugiwaMode(1);
    ctl.SetChimeiAlternating(text, alternate, 3000);
    QVERIFY(ctl.isAlternating());
    QCOMPARE(ctl.alternatePhase(), 0);
    QVERIFY(ctl.hasTsugiwa());
    QCOMPARE(ctl.alternateDueMs(), firstMs);

    clock.advance(firstMs - 1);
    ctl.checkAlternation();
    QCOMPARE(ctl.alternatePhase(), 0);
    clock.advance(1);
    ctl.checkAlternation();
    QCOMPARE(ctl.alternatePhase(), 1);
    // The English name without the prefix, which keeps its stored mode.
    QVERIFY(!ctl.hasTsugiwa());
    QCOMPARE(ctl.TsugiwaMode(), 1);
    QStringList cells;
    for (const auto& c : ctl.drawnCells()) {
        cells << c.text;
        // Latin letters are drawn by the same rasteriser as every cell.
        QVERIFY2(c.dots == cellDots(c.text), qPrintable(c.text + gridMessage(c.dots, cellDots(c.text))));
    }
    QCOMPARE(cells, alternateCells);
    compareWithSurface(ctl);
    QCOMPARE(ctl.alternateDueMs(), secondMs);

    clock.advance(secondMs - firstMs);
    ctl.checkAlternation();
    QCOMPARE(ctl.alternatePhase(), 0);
    QVERIFY(ctl.hasTsugiwa());
}

void TestStopName::alternationEnds() {
    ManualClock clock;
    ChimeiCtl_KX ctl;
    ctl.setClock(&clock);
    // Without an alternate the line is as SetChimei draws it.
    ctl.SetChimeiAlternating(u"北浜"_qs, QString(), 3000);
    QVERIFY(!ctl.isAlternating());
    QCOMPARE(ctl.drawnCells().size(), 2);
    // A new text ends the turns for good.
    ctl.SetChimeiAlternating(u"北浜"_qs, u"Next Kitahama"_qs, 3000);
    QVERIFY(ctl.isAlternating());
    ctl.SetChimei(u"南浜"_qs);
    QVERIFY(!ctl.isAlternating());
    clock.advance(10000);
    ctl.checkAlternation();
    QCOMPARE(ctl.drawnCells().first().text, u"南"_qs);
}

void TestStopName::alternationFollowsASpeedChange() {
    ManualClock clock;
    ChimeiCtl_KX ctl;
    ctl.setClock(&clock);
    ctl.setSpeed(200);
    ctl.SetChimeiAlternating(u"一二三四五六七八九十百"_qs, u"Next Kitahama"_qs, 3000);
    QCOMPARE(ctl.alternateDueMs(), qint64(1910));
    // Half way, the slider doubles the speed: the rest of the pass takes half as long.
    clock.advance(200);
    ctl.setSpeed(400);
    const int left = ctl.surfaceLeft();
    QCOMPARE(left, -10);
    // (−10 + 428) × 200 / 800 + 1 = 105 steps still to leave, then the pause.
    QCOMPARE(ctl.alternateDueMs(), qint64(200 + 105 + 1500));
}

void TestStopName::alternationOnTheRealClock() {
    ChimeiCtl_KX ctl;
    ctl.SetChimeiAlternating(u"北浜"_qs, u"Next Kitahama"_qs, 50);
    QTRY_COMPARE_WITH_TIMEOUT(ctl.alternatePhase(), 1, 2000);
    QTRY_COMPARE_WITH_TIMEOUT(ctl.alternatePhase(), 0, 2000);
}

void TestStopName::speedZeroBecomesOne() {
    ManualClock clock;
    ChimeiCtl_KX ctl;
    ctl.setClock(&clock);
    ctl.setSpeed(0);
    ctl.SetChimei(u"一二三"_qs);
    QCOMPARE(ctl.Speed(), 0);  // a still text leaves it alone
    QSignalSpy spy(&ctl, &ChimeiCtl_KX::propertyChanged);
    ctl.SetChimei(u"一二三四五六七八九十百"_qs);
    QCOMPARE(ctl.Speed(), 1);
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), u"Speed"_qs);
}

void TestStopName::newTextEndsScroll_data() {
    QTest::addColumn<QString>("next");
    QTest::addColumn<bool>("scrolls");
    QTest::addColumn<int>("left");
    QTest::newRow("short text: still at 0") << u"本町"_qs << false << 0;
    QTest::newRow("long text: its own pass from the right") << u"百千万一二三四五六七八九"_qs << true << 390;
}

void TestStopName::newTextEndsScroll() {
    QFETCH(QString, next);
    QFETCH(bool, scrolls);
    QFETCH(int, left);
    ManualClock clock;
    ChimeiCtl_KX ctl;
    ctl.setClock(&clock);
    ctl.setSpeed(200);
    ctl.SetChimei(u"一二三四五六七八九十百"_qs);
    clock.advance(123);
    QVERIFY(ctl.surfaceLeft() < 390);
    ctl.SetChimei(next);
    QCOMPARE(ctl.isScrolling(), scrolls);
    QCOMPARE(ctl.surfaceLeft(), left);
    QCOMPARE(ctl.drawnCells().first().text, next.left(1));
    QCOMPARE(ctl.frameTimerActive(), scrolls);
    clock.advance(50);
    QCOMPARE(ctl.surfaceLeft(), scrolls ? left - 100 : left);
    compareWithSurface(ctl);
}

void TestStopName::emptyTextKeepsScrolling() {
    ManualClock clock;
    ChimeiCtl_KX ctl;
    ctl.setClock(&clock);
    ctl.setSpeed(200);
    ctl.SetChimei(u"一二三四五六七八九十百"_qs);
    clock.advance(100);
    ctl.SetChimei(QString());
    QVERIFY(ctl.isBlank());
    QVERIFY(ctl.isScrolling());
    QVERIFY(!hasColor(ctl.surface(), rgbFromBgr(ctl.ForeColor())));
    clock.advance(10);
    QCOMPARE(ctl.surfaceLeft(), 170);  // the blank surface moves on
    compareWithSurface(ctl);
    ctl.SetChimei(u"本町"_qs);
    QVERIFY(!ctl.isScrolling());
    QCOMPARE(ctl.surfaceLeft(), 0);
}

void TestStopName::sliderChangeMidPass() {
    ManualClock clock;
    ChimeiCtl_KX ctl;
    ctl.setClock(&clock);
    ctl.setSpeed(200);
    ctl.SetChimei(u"一二三四五六七八九十百"_qs);
    clock.advance(100);
    QCOMPARE(ctl.surfaceLeft(), 190);
    // The control panel sets both values whichever slider moved: no jump, new pace.
    ctl.setSpeed(2000);
    ctl.setScrollStartWait(1500);
    QCOMPARE(ctl.surfaceLeft(), 190);
    clock.advance(5);
    QCOMPARE(ctl.surfaceLeft(), 90);
}

void TestStopName::timerPacing() {
    ManualClock clock;
    ChimeiCtl_KX ctl;
    ctl.setClock(&clock);
    QVERIFY(!ctl.frameTimerActive());
    ctl.setSpeed(2000);
    ctl.SetChimei(u"一二三四五六七八九十百"_qs);
    // Repaints come at most once a display frame, never once per 1 ms step.
    QVERIFY(ctl.frameTimerActive());
    ctl.SetChimei(u"本町"_qs);
    QVERIFY(!ctl.frameTimerActive());
}

void TestStopName::scrollsInRealTime() {
    // The real clock and timer: the text moves and the widget repaints on its own.
    ChimeiCtl_KX ctl;
    ctl.setSpeed(2000);
    ctl.setScrollStartWait(0);
    ctl.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ctl));
    ctl.SetChimei(u"一二三四五六七八九十百"_qs);
    QTRY_VERIFY_WITH_TIMEOUT(ctl.surfaceLeft() < 300, 3000);
    QTRY_VERIFY_WITH_TIMEOUT(ctl.scrollPosition().pass >= 1, 3000);
}

void TestStopName::windowShowsEveryFrame_data() {
    // A frame moves the pixels already in the window and draws only the columns that come
    // into view; a fault there leaves the two parts of the line apart, keeps stale pixels
    // or draws over other widgets, on screen only: grab() paints afresh and would not show
    // it. The line sits in a window of its own, off the window's corner.
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("stepMs");  // clock time between two frames
    QTest::addColumn<QString>("scene");
    QTest::addColumn<QString>("between");
    const QSize one(ChimeiCtl_KX::kWidth, ChimeiCtl_KX::kHeight);
    QTest::newRow("default speed, a pixel a frame") << one << 5 << 40 << QString() << QString();
    QTest::newRow("many pixels a frame, through the end of a pass")
        << one << 2000 << 7 << QString() << QString();
    // Zoomed, a pixel of the line is 1.5 window pixels: moves of 1 and 2 alternate.
    QTest::newRow("zoomed 1.5x") << QSize(585, 58) << 5 << 40 << QString() << QString();
    QTest::newRow("zoomed 2x, many pixels a frame") << QSize(780, 78) << 2000 << 7 << QString() << QString();
    // A label over the line's right end, where the new columns come in, stays on top.
    QTest::newRow("covered by a sibling") << one << 200 << 5 << u"covered"_qs << QString();
    // A parent narrower than the line cuts it off; nothing is drawn beyond the parent.
    QTest::newRow("cut off by its parent") << one << 200 << 5 << u"cut"_qs << QString();
    // grab() paints the line elsewhere at the clock's position: the window keeps its own.
    QTest::newRow("a grab between frames") << one << 200 << 5 << QString() << u"grab"_qs;
    // A part repainted at the clock's new position: the window holds two positions until
    // the next frame paints the whole line again.
    QTest::newRow("part of the line repainted between frames") << one << 200 << 5 << QString() << u"part"_qs;
    // A new text on the way must replace the moved pixels, not move with them.
    QTest::newRow("a new text between frames") << one << 200 << 5 << QString() << u"text"_qs;
}

void TestStopName::windowShowsEveryFrame() {
    QFETCH(QSize, size);
    QFETCH(int, speed);
    QFETCH(int, stepMs);
    QFETCH(QString, scene);
    QFETCH(QString, between);
    ManualClock clock;
    QWidget window;
    window.setFixedSize(size + QSize(12, 8));
    QWidget* parent = &window;
    if (scene == u"cut"_qs) {
        parent = new QWidget(&window);
        parent->setGeometry(0, 0, window.width() - 60, window.height());
    }
    auto* ctl = new ChimeiCtl_KX(parent);
    ctl->move(6, 4);
    ctl->setClock(&clock);
    ctl->setFixedSize(size);
    ctl->setSpeed(speed);
    ctl->setScrollStartWait(0);
    if (scene == u"covered"_qs) {
        // A label paints its text only: Qt draws the line beneath it, then the text.
        auto* cover = new QLabel(u"■■"_qs, &window);
        QPalette pal = cover->palette();
        pal.setColor(QPalette::WindowText, Qt::red);
        cover->setPalette(pal);
        cover->setGeometry(ctl->geometry().right() - 40, 0, 30, window.height());
    }
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The window's buffer, in device pixels, is what reaches the screen.
    QBackingStore* store = window.backingStore();
    QVERIFY(store && store->paintDevice()->devType() == QInternal::Image);
    const auto onScreen = [store] {
        QImage shown = static_cast<QImage*>(store->paintDevice())->convertToFormat(QImage::Format_RGB32);
        shown.setDevicePixelRatio(1);
        return shown;
    };
    const auto painted = [&window] {
        QImage fresh = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        fresh.setDevicePixelRatio(1);
        return fresh;
    };
    ctl->SetChimei(u"一二三四五六七八九十百"_qs);
    QTRY_COMPARE(onScreen(), painted());
    for (int frame = 0; frame < 12; ++frame) {
        clock.advance(stepMs);
        if (between == u"grab"_qs) {
            ctl->grab();
        } else if (between == u"part"_qs) {
            ctl->repaint(QRect(0, 0, ctl->width() / 3, ctl->height()));
        } else if (between == u"text"_qs && frame == 4) {
            ctl->SetChimei(u"百千万一二三四五六七八九"_qs);
        }
        // The frame timer wakes when the edge moves; until then the old frame stays.
        QTRY_COMPARE(onScreen(), painted());
    }
    QVERIFY(ctl->isScrolling());
}

void TestStopName::scaledScreenShowsEveryFrame_data() {
    // The same frames on a scaled screen, run by this program in a child with the scale
    // set. At 2 device pixels per pixel every move is made in the window's pixels; at
    // 1.25 a move of one device pixel cannot be, and the line must be painted whole.
    QTest::addColumn<QString>("factor");
    QTest::newRow("2x screen") << u"2"_qs;
    QTest::newRow("1.25x screen") << u"1.25"_qs;
}

void TestStopName::scaledScreenShowsEveryFrame() {
    QFETCH(QString, factor);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_SCALE_FACTOR"_qs, factor);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {u"windowShowsEveryFrame"_qs});
    QVERIFY(child.waitForFinished(120000));
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             qPrintable(QString::fromUtf8(child.readAll())));
}

QTEST_MAIN(TestStopName)
#include "test_stopname.moc"
