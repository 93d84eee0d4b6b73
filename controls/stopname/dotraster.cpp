// SPDX-License-Identifier: GPL-3.0-or-later
#include "dotraster.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "fontsubst.h"

namespace chimei {

// Turns text into 14 × 14 dot grids and paints such grids as square dots. The sampling functions
// set up a SampleSurface's font, print on it and read its pixels back as a DotGrid, which drawDots
// and drawDotsScaled take as input. The surface keeps its family, size and weight between calls.
// sampleCell sets family and weight but not the size, so it prints at whatever size the surface
// was left with.
QRgb rgbFromBgr(quint32 bgr) {
    return qRgb(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

// The inverse of rgbFromBgr, except that alpha is dropped: 0xFFFF8040 becomes 0x004080FF, and
// converting back gives an opaque colour again.
quint32 bgrFromRgb(QRgb rgb) {
    return quint32(qRed(rgb)) | (quint32(qGreen(rgb)) << 8) | (quint32(qBlue(rgb)) << 16);
}

bool DotGrid::lit(int col, int row) const {
    // Positions off the grid read as dark; without the check the index would leave the array.
    if (col < 0 || col >= kGridDots || row < 0 || row >= kGridDots)
        return false;
    return (m_rows[row] >> col) & 1u;
}

void DotGrid::set(int col, int row, bool on) {
    if (col < 0 || col >= kGridDots || row < 0 || row >= kGridDots)
        return;
    if (on)
        m_rows[row] |= quint16(1u << col);
    else
        m_rows[row] &= quint16(~(1u << col));
}

int DotGrid::count() const {
    int n = 0;
    for (quint16 r : m_rows)
        n += qPopulationCount(r);
    return n;
}

QString DotGrid::toText() const {
    QString s;
    for (int j = 0; j < kGridDots; ++j) {
        for (int i = 0; i < kGridDots; ++i)
            s += lit(i, j) ? u'#' : u'.';
        s += u'\n';
    }
    return s;
}

// Other formats are converted first because the rows are read as 32-bit QRgb words. An image
// smaller than the grid leaves the remaining dots dark.
DotGrid DotGrid::fromImage(const QImage& image) {
    DotGrid g;
    const QImage img = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
                           ? image
                           : image.convertToFormat(QImage::Format_RGB32);
    const int w = std::min(img.width(), kGridDots);
    const int h = std::min(img.height(), kGridDots);
    for (int j = 0; j < h; ++j) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(j));
        // The mask drops the top byte, so opaque black 0xFF000000 counts as a dot whatever its
        // alpha, while 0xFF010101 does not.
        for (int i = 0; i < w; ++i)
            if ((line[i] & 0x00FFFFFFu) == 0)
                g.set(i, j);
    }
    return g;
}

SampleSurface::SampleSurface()
    : m_image(kGridDots, kGridDots, QImage::Format_RGB32), m_family(QString::fromUtf16(kGothicFace)) {
    installFontSubstitutes();
    // A new QImage has uninitialised pixels, so it must be filled before anything samples it.
    clear();
}

void SampleSurface::clear() {
    m_image.fill(Qt::white);
}

void SampleSurface::setFamily(const QString& family) {
    m_family = family;
}

void SampleSurface::setPointSize(qreal points) {
    m_points = points;
}

void SampleSurface::setBold(bool bold) {
    m_bold = bold;
}

QFont SampleSurface::font() const {
    QFont f(m_family);
    // QFont needs a pixel size above zero, hence the lower bound of 1.
    f.setPixelSize(std::max(1, int(std::lround(m_points * 96.0 / 72.0))));
    f.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoSubpixelAntialias));
    // Light hinting, as fontconfig gives by default: on a scaled screen Qt would drop the
    // hinting, and the glyphs' pixels (so the dots) would differ from those at 1×.
    f.setHintingPreference(QFont::PreferVerticalHinting);
    return f;
}

void SampleSurface::print(const QString& text, int x, int y) {
    const QFont f = font();
    QPainter p(&m_image);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setFont(f);
    p.setPen(Qt::black);
    const QFontMetricsF metrics(f);
    // drawText places the baseline, so the rounded ascent turns the line's top y into one.
    const int baseline = y + qRound(metrics.ascent());
    // Characters stand on whole pixels: each advances by its rounded width, so two
    // half-width letters (6.5 px each at 13 px) take 7 + 7 and fill the cell.
    int pen = x;
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is printed as one character; a high surrogate at the very end is taken
        // alone, which keeps mid() within the text.
        const qsizetype n = (text[i].isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QString ch = text.mid(i, n);
        p.drawText(QPoint(pen, baseline), ch);
        // Bold is the regular glyph struck twice, one pixel apart, as a bitmap face is
        // emboldened: strokes widen by one pixel to the right. The faces here have no
        // real bold, and outline emboldening fills the gaps of a 13-pixel kanji.
        if (m_bold)
            p.drawText(QPoint(pen + 1, baseline), ch);
        // The advance comes from the regular font, so bold text keeps the same spacing and its
        // second strike may reach into the next character's first column.
        pen += qRound(metrics.horizontalAdvance(ch));
        i += n;
    }
}

void drawDots(QImage& surface, int x, int y, const DotGrid& dots, QRgb color) {
    const int w = surface.width();
    const int h = surface.height();
    for (int j = 0; j < kGridDots; ++j) {
        for (int i = 0; i < kGridDots; ++i) {
            if (!dots.lit(i, j))
                continue;
            // With x = 0, dot 13 starts at 39 and covers pixels 39 and 40, and one pixel stays
            // free between neighbours.
            const int px = x + kDotPitch * i;
            const int py = y + kDotPitch * j;
            for (int dy = 0; dy < kDotSize; ++dy) {
                const int yy = py + dy;
                // Rows are checked before scanLine, which must not be asked for a row outside the
                // image.
                if (yy < 0 || yy >= h)
                    continue;
                // The surface must have 32 bits a pixel, since colours are stored as whole QRgb
                // words.
                auto* line = reinterpret_cast<QRgb*>(surface.scanLine(yy));
                for (int dx = 0; dx < kDotSize; ++dx) {
                    const int xx = px + dx;
                    if (xx >= 0 && xx < w)
                        line[xx] = color;
                }
            }
        }
    }
}

// At scale 1.25 the dot size 2.5 rounds to 3, but the pitch 3.75 floors to 3, less 1 gives 2, so
// size is 2. Columns then start at 0, 4, 8 and 11, and the narrowest step of 3 still leaves a gap.
void drawDotsScaled(QImage& surface, int x, int y, const DotGrid& dots, QRgb color, qreal scale) {
    // The dot's own size, rounded, but always a whole pixel short of the narrowest pitch
    // that rounding leaves, so that neighbouring dots never touch.
    const int size = qMax(1, qMin(qRound(kDotSize * scale), int(std::floor(kDotPitch * scale)) - 1));
    const QRect bounds = surface.rect();
    for (int j = 0; j < kGridDots; ++j)
        for (int i = 0; i < kGridDots; ++i) {
            if (!dots.lit(i, j))
                continue;
            // The whole position is scaled and then rounded, so errors do not add up: at 1.25
            // column 13 lands on 49, where a rounded pitch of 4 would give 52.
            const QRect dot(qRound((x + kDotPitch * i) * scale), qRound((y + kDotPitch * j) * scale), size, size);
            const QRect shown = dot.intersected(bounds);
            // A dot wholly outside gives an empty rectangle whose bottom is above its top, so the
            // loop does not run.
            for (int yy = shown.top(); yy <= shown.bottom(); ++yy) {
                auto* line = reinterpret_cast<QRgb*>(surface.scanLine(yy));
                std::fill(line + shown.left(), line + shown.right() + 1, color);
            }
        }
}

DotGrid sampleCell(SampleSurface& picture3, const QString& cell, int fontMode, bool fontBold) {
    return sampleCell(picture3, cell, cellCode(cell), fontMode, fontBold);
}

DotGrid sampleCell(SampleSurface& picture3, const QString& cell, int code, int fontMode, bool fontBold) {
    // Clearing comes before the empty check, so an empty cell also wipes the previous glyph.
    picture3.clear();
    if (cell.isEmpty())
        return {};
    // The face is chosen from the code after replacement, so it matches the character that is
    // actually printed.
    const CellGlyph drawn = replacedGlyph(cell, code);
    picture3.setFamily(faceFamily(faceForCode(fontMode, drawn.code)));
    picture3.setBold(fontBold);
    picture3.print(drawn.text, 0, 1);
    return picture3.sample();
}

TsugiwaDots sampleTsugiwa(SampleSurface& picture3, int tsugiwaMode, int tsugiwaFontMode,
                          bool tsugiwaBold) {
    TsugiwaDots out;
    picture3.clear();
    picture3.setPointSize(10);
    picture3.setBold(tsugiwaBold);
    picture3.setFamily(faceFamily(faceForTsugi(tsugiwaFontMode)));
    picture3.print(u"次"_qs, 0, 1);
    out.tsugi = picture3.sample();

    // The first glyph is already sampled; without this clear its ink would show up in the second
    // grid too.
    picture3.clear();
    const bool small = tsugiwaMode == 1;
    picture3.setPointSize(small ? 8 : 10);
    picture3.setFamily(faceFamily(faceForWa(tsugiwaFontMode)));
    picture3.setBold(tsugiwaBold);
    picture3.print(u"は"_qs, 0, small ? 4 : 1);
    out.wa = picture3.sample();

    // Later sampleCell calls rely on this size; 10 pt rounds to the same 13 pixels as the initial
    // 9.75 pt.
    picture3.setPointSize(10);
    picture3.setBold(false);
    return out;
}

}  // namespace chimei
