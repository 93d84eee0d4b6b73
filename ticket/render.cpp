// SPDX-License-Identifier: GPL-3.0-or-later
#include "render.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "barcode.h"

namespace {

// Paints a ticket from a plugin's item list and the data of one ticket. drawTicket sets the clip
// and sends each item to the draw function of its type; text and number items first get their
// string from fillTemplate, which joins literals and the values fieldText looks up. Each draw
// function saves the painter before changing it and restores it after, so no item's pen, font or
// transform reaches the next. renderTicket runs the same path on a new white image.
QColor rgb(quint32 c) { return QColor(int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF)); }

// Year, month and day of a date text in either form the date modes give.
struct DateParts {
    QString year, month, day;
};
// Tries month-day-year with dashes, then year/month/day with slashes. "07-04-2024" gives year
// "2024", month "07" and day "04", with leading zeros kept because the parts stay text. Anything
// else gives three empty parts, so the fields print nothing.
DateParts dateParts(const QString& text) {
    // The length must lie between lo and hi and every character must be an ASCII digit; full-width
    // digits are refused.
    const auto digits = [](const QString& s, int lo, int hi) {
        bool ok = s.size() >= lo && s.size() <= hi;
        for (QChar c : s)
            ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        return ok;
    };
    const QStringList mdy = text.split(QLatin1Char('-'));
    if (mdy.size() == 3 && digits(mdy[0], 1, 2) && digits(mdy[1], 1, 2) && digits(mdy[2], 4, 4))
        return {mdy[2], mdy[0], mdy[1]};
    const QStringList ymd = text.split(QLatin1Char('/'));
    if (ymd.size() == 3 && digits(ymd[0], 4, 4) && digits(ymd[1], 1, 2) && digits(ymd[2], 1, 2))
        return {ymd[0], ymd[1], ymd[2]};
    return {};
}

QString fieldText(const TicketPlugin& p, Field f, const TicketData& d) {
    switch (f) {
    case Field::Stop: return d.stopName;
    case Field::Date: return d.dateText;
    case Field::Year: return dateParts(d.dateText).year;
    case Field::Month: return dateParts(d.dateText).month;
    case Field::Day: return dateParts(d.dateText).day;
    case Field::Time: return d.timeText;
    case Field::Route: return QString::number(d.route);
    case Field::Ticket: return QString::number(d.ticket);
    case Field::Row: return QString::number(d.row);
    case Field::Company:
        if (p.companies.isEmpty())
            return QString();
        // A position outside the list falls back to the first company; the test above has made
        // sure there is one.
        return p.companies.value(d.company >= 0 && d.company < p.companies.size() ? d.company : 0);
    // The same string that drawBarcode encodes, so printed text and bars agree.
    case Field::Barcode: return barcodeData(p, d.route, d.ticket);
    }
    return QString();
}

QFont fontOf(const TicketItem& it, int pixelSize) {
    QFont f(it.face);
    f.setPixelSize(pixelSize);
    f.setWeight(static_cast<QFont::Weight>(it.weight));
    f.setItalic(it.italic);
    f.setStyleStrategy(it.antialias ? QFont::PreferAntialias : QFont::NoAntialias);
    // Zero or less leaves the font's own spacing.
    if (it.spacing > 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, it.spacing);
    return f;
}

Qt::PenStyle penStyle(LineStyle s) {
    switch (s) {
    case LineStyle::Dash: return Qt::DashLine;
    case LineStyle::Dot: return Qt::DotLine;
    case LineStyle::Solid: break;
    }
    return Qt::SolidLine;
}

// Draws one line of text whose top is at it.y, with it.x as its left edge, centre or right edge
// depending on the alignment.
void drawText(QPainter& g, const TicketItem& it, const QString& text) {
    if (text.isEmpty())
        return;
    const QFont font = fontOf(it, it.size);
    const QFontMetricsF fm(font);
    const qreal w = fm.horizontalAdvance(text);
    // Text is only ever narrowed, never widened. With a width of 200 and a fit of 150 the factor
    // is 0.75 and the drawn width 150; centred on x = 300, it starts at 225.
    const qreal sx = (it.fit > 0 && w > it.fit) ? it.fit / w : 1.0;
    const qreal drawn = w * sx;
    const qreal left = it.align == Align::Left ? it.x : it.align == Align::Center ? it.x - drawn / 2 : it.x - drawn;
    g.save();
    g.setRenderHint(QPainter::Antialiasing, it.antialias);
    g.setRenderHint(QPainter::TextAntialiasing, it.antialias);
    g.setFont(font);
    g.setPen(rgb(it.color));
    // Text is drawn from its baseline, so the ascent is added to the top. Moving comes before
    // scaling, or the position would be scaled as well.
    g.translate(left, it.y + fm.ascent());
    g.scale(sx, 1.0);
    g.drawText(QPointF(0, 0), text);
    g.restore();
}

// The glyphs' ink fills the box's height; text too wide for the box is squeezed.
void drawNumber(QPainter& g, const TicketItem& it, const QString& text) {
    if (text.isEmpty())
        return;
    QPainterPath path;
    // The size only sets the detail of the outline, as the path is scaled to the box below; it is
    // kept at 8 pixels or more.
    path.addText(0, 0, fontOf(it, qMax(it.height, 8)), text);
    const QRectF ink = path.boundingRect();
    // Text without ink, such as a single space, would lead to a division by zero below.
    if (ink.width() <= 0 || ink.height() <= 0)
        return;
    const qreal sy = it.height / ink.height();
    // Ink 50 wide and 20 high in a box of 80 by 40 gives sy = 2. Doubling the width would need
    // 100, so sx becomes 80 / 50 = 1.6 and the text fills the box exactly.
    const qreal sx = qMin(sy, it.width / ink.width());
    const qreal drawn = ink.width() * sx;
    const qreal left = it.align == Align::Left ? it.x : it.align == Align::Center ? it.x + (it.width - drawn) / 2 : it.x + it.width - drawn;
    g.save();
    g.setRenderHint(QPainter::Antialiasing, it.antialias);
    g.translate(left, it.y);
    g.scale(sx, sy);
    // The last transform set acts first on the path: the ink's corner goes to the origin, is
    // scaled there and is then moved to the box.
    g.translate(-ink.left(), -ink.top());
    g.fillPath(path, rgb(it.color));
    g.restore();
}

void drawLine(QPainter& g, const TicketItem& it) {
    g.save();
    // Only slanted lines are smoothed; horizontal and vertical ones keep sharp edges.
    g.setRenderHint(QPainter::Antialiasing, it.x != it.x2 && it.y != it.y2);
    QPen pen(rgb(it.color), it.lineWidth, penStyle(it.style), Qt::FlatCap);
    g.setPen(pen);
    // A pen is centred on its line: an odd width sits on whole pixels half a pixel in.
    const qreal h = (it.lineWidth % 2) ? 0.5 : 0.0;
    const bool horizontal = it.y == it.y2;
    const bool vertical = it.x == it.x2;
    // The half pixel goes across the line, not along it: a horizontal line of width 1 at y = 10 is
    // drawn at 10.5 and covers the pixel row from 10 to 11.
    g.drawLine(QPointF(it.x + (vertical ? h : 0), it.y + (horizontal ? h : 0)),
               QPointF(it.x2 + (vertical ? h : 0), it.y2 + (horizontal ? h : 0)));
    g.restore();
}

void drawBox(QPainter& g, const TicketItem& it) {
    g.save();
    g.setRenderHint(QPainter::Antialiasing, it.radius > 0);
    // The border lies inside the box.
    const qreal inset = it.lineWidth / 2.0;
    // With a width of 100 and a border of 4, the rectangle is 96 wide and starts 2 in, so the
    // border's outer edge meets the box. A border thicker than the box gives a size of 0, not a
    // negative one.
    const QRectF r(it.x + inset, it.y + inset, qMax<qreal>(it.width - it.lineWidth, 0), qMax<qreal>(it.height - it.lineWidth, 0));
    g.setPen(it.lineWidth > 0 ? QPen(rgb(it.color), it.lineWidth, penStyle(it.style), Qt::SquareCap, Qt::MiterJoin) : QPen(Qt::NoPen));
    g.setBrush(it.fill ? QBrush(rgb(*it.fill)) : QBrush(Qt::NoBrush));
    // A plain box without border is filled as a whole-pixel rectangle; with no fill either, the
    // brush paints nothing.
    if (it.radius > 0)
        g.drawRoundedRect(r, it.radius, it.radius);
    else if (it.lineWidth > 0)
        g.drawRect(r);
    else
        g.fillRect(QRect(it.x, it.y, it.width, it.height), g.brush());
    g.restore();
}

// Each run of bars is one filled rectangle on whole pixels.
void drawBarcode(QPainter& g, const TicketPlugin& p, const TicketItem& it, const TicketData& d) {
    const std::vector<bool> bars = barcodeModules(p.barcode.symbology, barcodeData(p, d.route, d.ticket));
    g.save();
    g.setRenderHint(QPainter::Antialiasing, false);
    const int n = static_cast<int>(bars.size());
    for (int i = 0; i < n;) {
        if (!bars[static_cast<size_t>(i)]) {
            ++i;
            continue;
        }
        // Neighbouring bars are joined into one rectangle. Bars 3 to 5 with a module of 2 start at
        // 6 and are 6 long.
        int run = 1;
        while (i + run < n && bars[static_cast<size_t>(i + run)])
            ++run;
        const int at = i * it.module, len = run * it.module;
        // A vertical barcode runs down the page, so the item's height becomes the bars' extent
        // along x.
        g.fillRect(it.vertical ? QRect(it.x, it.y + at, it.height, len) : QRect(it.x + at, it.y, len, it.height), Qt::black);
        i += run;
    }
    g.restore();
}

}  // namespace

QString fillTemplate(const TicketPlugin& plugin, const TextTemplate& text, const TicketData& data) {
    QString s;
    // A piece holds either a field to look up or literal text; the field wins when set.
    for (const TextPiece& piece : text)
        s += piece.field ? fieldText(plugin, *piece.field, data) : piece.literal;
    return s;
}

void drawTicket(QPainter& g, const TicketPlugin& plugin, const TicketData& data) {
    g.save();
    // A clip the caller has set is narrowed, not replaced, so drawing stays inside both areas.
    g.setClipRect(QRect(0, 0, plugin.info.PrevWidth, plugin.info.PrevHeight), g.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    // Order matters: a later item paints over an earlier one.
    for (const TicketItem& it : plugin.items) {
        switch (it.type) {
        case ItemType::Text: drawText(g, it, fillTemplate(plugin, it.text, data)); break;
        case ItemType::Number: drawNumber(g, it, fillTemplate(plugin, it.text, data)); break;
        case ItemType::Line: drawLine(g, it); break;
        case ItemType::Box: drawBox(g, it); break;
        case ItemType::Barcode: drawBarcode(g, plugin, it, data); break;
        }
    }
    g.restore();
}

QImage renderTicket(const TicketPlugin& plugin, const TicketData& data) {
    QImage image(plugin.info.PrevWidth, plugin.info.PrevHeight, QImage::Format_RGB32);
    // A new QImage has undefined pixels, and drawTicket doesn't paint the paper.
    image.fill(Qt::white);
    QPainter g(&image);
    drawTicket(g, plugin, data);
    return image;
}
