// SPDX-License-Identifier: GPL-3.0-or-later
#include "optionwidgets.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QStyleOptionButton>
#include <QStylePainter>

#include "controls/digit/digitrender.h"

namespace {

// Just the ordinary space and the full-width space U+3000 count as blanks; a tab or a no-break
// space is part of a word.
bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QChar(0x3000); }

// The gaps of a caption: runs of two or more blanks, as [start, length).
QList<std::pair<int, int>> gapsOf(const QString& text) {
    QList<std::pair<int, int>> gaps;
    for (int i = 0; i < text.size();) {
        if (!isBlank(text[i])) {
            ++i;
            continue;
        }
        int j = i;
        while (j < text.size() && isBlank(text[j]))
            ++j;
        // A single blank is ordinary word spacing: "AB  CD E" has one gap, {2, 2}, and the blank
        // before E is passed over.
        if (j - i >= 2)
            gaps.append({i, j - i});
        i = j;
    }
    return gaps;
}

// The result is in the coordinates of the control's parent. With the control at x 10, its text 20
// further in and 50 pixels of text before the gap, the gap starts at 80. A gap number that does
// not exist gives an empty rectangle. The text must be drawn on one line from the left.
QRect gapAt(const QString& text, const QFontMetrics& fm, int textLeft, const QRect& control, int gap) {
    const auto gaps = gapsOf(text);
    if (gap < 0 || gap >= gaps.size())
        return {};
    const auto [start, length] = gaps[gap];
    const int x = textLeft + fm.horizontalAdvance(text.left(start));
    return QRect(control.x() + x, control.y(), fm.horizontalAdvance(text.mid(start, length)), control.height());
}

}  // namespace

ColorButton::ColorButton(QWidget* parent) : QPushButton(parent) {}

void ColorButton::setColor(qint32 bgr) {
    m_color = bgr;
    update();
    // Sent on every call, even when the colour is the same as before.
    Q_EMIT colorChanged(bgr);
}

void ColorButton::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    opt.text.clear();
    p.drawControl(QStyle::CE_PushButton, opt);
    // The face keeps its colour when the button is disabled, as the colour is the setting.
    const QRect face = style()->subElementRect(QStyle::SE_PushButtonContents, &opt, this).adjusted(1, 1, -1, -1);
    // The mask drops the top byte of the signed value, so -1 becomes 0xFFFFFF.
    p.fillRect(face, colorFromBgr(static_cast<quint32>(m_color) & 0xFFFFFFu));
}

// Fills lines greedily, dropping the blanks where a line breaks. If five characters fit, "AB CD
// EFGHIJK" becomes "AB CD", "EFGHI" and "JK". Text that is empty or all blanks gives no lines.
QStringList wrapCaption(const QString& text, const QFontMetrics& fm, int width) {
    QStringList lines;
    QString line;
    const auto fits = [&](const QString& s) { return fm.horizontalAdvance(s) <= width; };
    int i = 0;
    while (i < text.size()) {
        int g = i;
        while (g < text.size() && isBlank(text[g]))
            ++g;
        int w = g;
        while (w < text.size() && !isBlank(text[w]))
            ++w;
        if (w == g)
            break;  // only blanks are left
        const QString gap = text.mid(i, g - i);
        const QString word = text.mid(g, w - g);
        i = w;
        if (!line.isEmpty() && fits(line + gap + word)) {
            line += gap + word;
            continue;
        }
        if (!line.isEmpty())
            lines << line;
        line.clear();
        if (fits(word)) {
            line = word;
            continue;
        }
        // One word wider than the button: it breaks between its characters.
        for (QChar c : word) {
            // An empty line takes its character even if that alone is too wide, so no empty lines
            // come out.
            if (!line.isEmpty() && !fits(line + c)) {
                lines << line;
                line.clear();
            }
            line += c;
        }
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

CaptionButton::CaptionButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
    setCheckable(true);
}

void CaptionButton::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    opt.text.clear();
    p.drawControl(QStyle::CE_PushButton, opt);
    const QRect r = style()->subElementRect(QStyle::SE_PushButtonContents, &opt, this);
    const QFontMetrics fm = fontMetrics();
    const QStringList lines = wrapCaption(text(), fm, r.width());
    // Centres the block of lines: with the contents from 0 to 41, center() is 20, and two lines of
    // 15 start at 20 + 1 - 15 = 6 and end at 36.
    int y = r.center().y() + 1 - int(lines.size()) * fm.lineSpacing() / 2;
    for (const QString& line : lines) {
        p.drawItemText(QRect(r.x(), y, r.width(), fm.lineSpacing()), Qt::AlignCenter, palette(), isEnabled(), line,
                       QPalette::ButtonText);
        y += fm.lineSpacing();
    }
}

WrapRadioButton::WrapRadioButton(const QString& caption, QWidget* parent) : QRadioButton(caption, parent) {}

void WrapRadioButton::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    const QFontMetrics fm = fontMetrics();
    QRect indicator = style()->subElementRect(QStyle::SE_RadioButtonIndicator, &opt, this);
    // Styles centre the indicator over the whole height, which would put it between two lines of
    // text. Here it is centred on the first line and kept from rising above the top edge.
    indicator.moveTop(qMax(0, (fm.lineSpacing() - indicator.height()) / 2));
    QStyleOptionButton mark = opt;
    mark.rect = indicator;
    p.drawPrimitive(QStyle::PE_IndicatorRadioButton, mark);
    const int left = indicator.right() + 1 + style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, &opt, this);
    const QRect textRect(left, 0, width() - left, height());
    p.drawItemText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, palette(), isEnabled(), text(),
                   QPalette::WindowText);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = p.boundingRect(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text());
        p.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

// The default accepts clicks in the area the style reserves for an ordinary caption; the wrapped
// lines need the whole rectangle.
bool WrapRadioButton::hitButton(const QPoint& pos) const { return rect().contains(pos); }

QRect captionGap(const QAbstractButton* button, int gap) {
    QStyleOptionButton opt;
    // initStyleOption is protected in the button classes, so the option is filled by hand with
    // what the measurement needs. Whatever is not a QCheckBox is measured as a radio button.
    opt.initFrom(button);
    opt.text = button->text();
    const bool check = qobject_cast<const QCheckBox*>(button) != nullptr;
    const QRect contents = button->style()->subElementRect(
        check ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents, &opt, button);
    return gapAt(button->text(), button->fontMetrics(), contents.x(), button->geometry(), gap);
}

QRect captionGap(const QLabel* label, int gap) {
    // QLabel's margin is not part of contentsRect, so it is added to find where the text starts.
    return gapAt(label->text(), label->fontMetrics(), label->contentsRect().x() + qMax(0, label->margin()),
                 label->geometry(), gap);
}
