// SPDX-License-Identifier: GPL-3.0-or-later
#include "digitrender.h"

#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QRawFont>
#include <QTransform>
#include <cmath>
#include <memory>

#include "digitfaces.h"
#include "digitgeometry.h"

namespace {

// Pixel size the faces are loaded at; everything is scaled from it.
constexpr int kFontPixels = 24;

// One face in one weight, with the glyphs and metrics the layout needs, in font units.
class Face {
public:
    // Glyph indices and metrics are measured once here, so drawing ASCII text later needs no font
    // queries for indices or advances. The faces are registered before the font is requested by
    // name.
    Face(int degitStyle, bool bold) {
        registerDigitFaces();
        QFont font(digitFaceName(degitStyle));
        font.setPixelSize(kFontPixels);
        font.setBold(bold);
        m_raw = QRawFont::fromFont(font);
        m_eight = lookup(u'8');
        m_off = lookup(u'!');
        m_digitAdvance = advance(m_eight);
        // cellTransform divides by this advance, so it must stay above zero; without a usable "8"
        // it becomes 24 * 0.8 = 19.2.
        if (m_digitAdvance <= 0)
            m_digitAdvance = kFontPixels * 0.8;
        const QRectF box = m_raw.boundingRect(m_eight);
        // Font y grows downwards from the baseline, so a top above it is negative. The fallback is
        // a box standing on the baseline, from -24 to 0, which also keeps the height divisor in
        // cellTransform non-zero.
        m_glyphTop = box.height() > 0 ? box.top() : -kFontPixels;
        m_glyphHeight = box.height() > 0 ? box.height() : kFontPixels;
        for (char16_t c = 0; c < 128; ++c) {
            // The space entry holds the all-off glyph, so the advance stored for it below is that
            // glyph's as well.
            m_ascii[c] = c == u' ' ? m_off : lookup(QChar(c));
            m_asciiAdvance[c] = advance(m_ascii[c]);
        }
    }

    quint32 eight() const { return m_eight; }
    quint32 glyph(QChar c) const {
        if (c == u' ')
            return m_off;
        return c.unicode() < 128 ? m_ascii[c.unicode()] : lookup(c);
    }
    // Advance of the glyph drawn for a character (a space uses the all-off digit).
    double advanceOf(QChar c) const {
        return c.unicode() < 128 ? m_asciiAdvance[c.unicode()] : advance(glyph(c));
    }
    double advance(quint32 glyph) const {
        const auto a = m_raw.advancesForGlyphIndexes(QList<quint32>{glyph});
        // An empty answer counts as no advance, which for the "8" triggers the constructor's
        // fallback.
        return a.isEmpty() ? 0.0 : a.first().x();
    }
    QRectF bounds(quint32 glyph) const { return m_raw.boundingRect(glyph); }
    double digitAdvance() const { return m_digitAdvance; }
    const QRawFont& raw() const { return m_raw; }

    // Scale and vertical origin that put the glyph of "8" into the band of a character
    // cell `cellHeight` pixels high whose top is at `cellTop`, one position `positionWidth` wide.
    QTransform cellTransform(double positionWidth, double cellHeight, double cellTop) const {
        const double sx = positionWidth / m_digitAdvance;
        const double sy =
            (digitgeometry::kGlyphBottom - digitgeometry::kGlyphTop) * cellHeight / m_glyphHeight;
        // m_glyphTop * sy is where scaling alone would put the glyph's top; subtracting it makes
        // that top land exactly at cellTop + kGlyphTop * cellHeight.
        const double y0 = cellTop + digitgeometry::kGlyphTop * cellHeight - m_glyphTop * sy;
        return QTransform(sx, 0, 0, sy, 0, y0);
    }

private:
    quint32 lookup(QChar c) const {
        const auto g = m_raw.glyphIndexesForString(QString(c));
        return g.isEmpty() ? 0 : g.first();
    }

    QRawFont m_raw;
    quint32 m_eight = 0;
    quint32 m_off = 0;
    double m_digitAdvance = 0;
    double m_glyphTop = 0;
    double m_glyphHeight = 0;
    quint32 m_ascii[128] = {};
    double m_asciiAdvance[128] = {};
};

const Face& face(int degitStyle, bool bold) {
    // Kept for the whole run: fonts must not be released after the application object.
    static auto* faces = new QHash<int, std::shared_ptr<Face>>;
    // Styles other than 1 and 2 share face 0, so the keys run from 0 to 5; style 2 in bold gives
    // 5.
    const int style = degitStyle == 1 || degitStyle == 2 ? degitStyle : 0;
    const int key = style * 2 + (bold ? 1 : 0);
    // A missing key inserts a null pointer, filled just below. The returned reference survives
    // later insertions because the Face lives on the heap and entries are not removed.
    auto& f = (*faces)[key];
    if (!f)
        f = std::make_shared<Face>(style, bold);
    return *f;
}

void prepareImage(QImage& image, QSize client, qreal dpr, quint32 back) {
    // Rounding up covers a partial last pixel: 101 at a ratio of 1.25 is 126.25, so 127. A
    // negative size becomes 0 and yields a null image, which the callers test for.
    const QSize device(qMax(0, int(std::ceil(client.width() * dpr))), qMax(0, int(std::ceil(client.height() * dpr))));
    if (image.size() != device || image.devicePixelRatio() != dpr || image.format() != QImage::Format_RGB32) {
        image = QImage(device, QImage::Format_RGB32);
        image.setDevicePixelRatio(dpr);
    }
    image.fill(colorFromBgr(back));
}

void drawGlyphs(QPainter& p, const Face& f, const QList<quint32>& glyphs, const QList<QPointF>& positions,
                quint32 colour) {
    if (glyphs.isEmpty())
        return;
    QGlyphRun run;
    run.setRawFont(f.raw());
    run.setGlyphIndexes(glyphs);
    // Positions are in font units, because the painter's transform scales them together with the
    // glyphs.
    run.setPositions(positions);
    p.setPen(colorFromBgr(colour));
    p.drawGlyphRun(QPointF(0, 0), run);
}

} // namespace

QColor colorFromBgr(quint32 bgr) {
    // For example, 0x00FF8000 gives red 0, green 128, blue 255.
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

void renderScaledCell(QImage& image, QSize client, qreal dpr, const QString& positions, int degitStyle,
                      const DigitColors& colors) {
    // Filling comes before the early return, so an empty string still leaves a plain background.
    prepareImage(image, client, dpr, colors.back);
    const int keta = int(positions.size());
    if (keta == 0 || image.isNull())
        return;
    const Face& f = face(degitStyle, true);
    const QRectF picture = digitgeometry::scaledPictureRect(client);
    const double a8 = f.digitAdvance();

    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setTransform(f.cellTransform(picture.width() / keta, picture.height(), 0));

    QList<quint32> glyphs(keta, f.eight());
    QList<QPointF> at(keta);
    for (int i = 0; i < keta; ++i)
        at[i] = QPointF(i * a8, 0);
    drawGlyphs(p, f, glyphs, at, colors.base);

    glyphs.clear();
    at.clear();
    for (int i = 0; i < keta; ++i) {
        const QChar c = positions.at(i);
        if (c == u' ')
            continue;
        // With a digit advance of 20, a glyph advancing less than 10 is treated as a point: in
        // position 2, with its right bound at 3, it starts at 3 * 20 - 3 = 57.
        const quint32 g = f.glyph(c);
        // The point has no advance of its own and draws left of its origin: keep it inside
        // its position by ending it at the position's right edge.
        const double x = f.advanceOf(c) < a8 / 2 ? (i + 1) * a8 - qMax(0.0, f.bounds(g).right()) : i * a8;
        glyphs.append(g);
        at.append(QPointF(x, 0));
    }
    drawGlyphs(p, f, glyphs, at, colors.lit);
}

void renderTextCell(QImage& image, QSize client, qreal dpr, int keta, const QString& litText,
                    const TextCellFont& font, const DigitColors& colors) {
    prepareImage(image, client, dpr, colors.back);
    if (keta <= 0 || image.isNull())
        return;
    const Face& f = face(font.degitStyle, font.bold);
    const auto size = digitgeometry::textSizeClass(font.degitSize);
    const int cellHeight = digitgeometry::pointsToPixels(size.pointSize);
    // At least one pixel remains when the spacing uses up the whole position, so the scale stays
    // positive.
    const double glyphWidth = qMax(1, size.digitWidth - font.spacing);
    const QTransform t = f.cellTransform(glyphWidth, cellHeight, -1);
    const double sx = t.m11();

    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setTransform(t);

    // Only the positions that fall on the surface are drawn.
    const double step = glyphWidth + font.spacing;
    // A width of 100 with a step of 16 gives 7 + 1 = 8 glyphs at most, so a huge keta does not
    // allocate huge lists.
    const int visible = int(qMin<qint64>(keta, qint64(std::ceil(client.width() / step)) + 1));
    QList<quint32> glyphs(visible, f.eight());
    QList<QPointF> at(visible);
    // Steps are in pixels; dividing by sx cancels the horizontal scale of the transform.
    for (int i = 0; i < visible; ++i)
        at[i] = QPointF(i * step / sx, 0);
    drawGlyphs(p, f, glyphs, at, colors.base);

    glyphs.clear();
    at.clear();
    QList<double> advances;
    double width = 0;
    for (const QChar c : litText) {
        // Unlike in renderScaledCell, a space is not skipped: its all-off glyph is added and takes
        // up width.
        const quint32 g = f.glyph(c);
        // The spacing also follows the last character, so it stays free at the right edge.
        const double a = f.advanceOf(c) * sx + font.spacing;
        glyphs.append(g);
        advances.append(a);
        width += a;
    }
    // The start falls on a whole pixel: a width of 47.6 in 100 starts at 52. Text wider than the
    // cell starts at a negative x and loses its left end, not its right.
    double x = client.width() - std::round(width);
    for (const double a : advances) {
        at.append(QPointF(x / sx, 0));
        x += a;
    }
    drawGlyphs(p, f, glyphs, at, colors.lit);
}
