// SPDX-License-Identifier: GPL-3.0-or-later
#include "seiriken.h"

namespace {

struct Style {
    const char16_t* listPrefix;
    const char16_t* label1;  // nullptr: label 1 holds a number
    int firstNumber;         // number of label 2 when label 1 is text, else of label 1
};

// Even styles from 2 on put their text in label 1 and start numbering at label 2 with 1;
// odd styles from 3 on put the text in place of the number 1.
constexpr Style kStyles[SeirikenStyleCount] = {
    {u"1,2,3...", nullptr, 1},        {u"0,1,2...", nullptr, 0},        {u"「なし」、1,2...", u"な し", 1},
    {u"「なし」、2,3...", u"な し", 2}, {u"「無券」、1,2...", u"無 券", 1}, {u"「無券」、2,3...", u"無 券", 2},
    {u"「券なし」、1,2...", u"券なし", 1}, {u"「券なし」、2,3...", u"券なし", 2}, {u"「券無し」、1,2...", u"券無し", 1},
    {u"「券無し」、2,3...", u"券無し", 2}, {u"(無地)、1,2...", u"", 1},      {u"(無地)、2,3...", u"", 2},
};

}  // namespace

QString seirikenNumberText(int number, bool pad) {
    QString text = QString::number(number);
    if (pad && number >= 0 && number <= 9)
        text.prepend(QLatin1Char('0'));
    for (QChar& c : text) {
        if (c.unicode() >= 0x21 && c.unicode() <= 0x7E)
            c = QChar(c.unicode() - 0x21 + 0xFF01);  // ASCII → full-width form
    }
    return text;
}

SeirikenLabels seirikenLabels(int style, bool pad, int firstTicket, int count) {
    SeirikenLabels out;
    if (style < 0 || style >= SeirikenStyleCount || firstTicket < 1)
        return out;
    count = qBound(0, count, MaxPanelCells);
    const Style& s = kStyles[style];
    // Label 1 takes the digit face unless it carries the no-ticket text.
    const bool textOnLabel1 = s.label1 != nullptr && firstTicket == 1;
    out.label1Face = textOnLabel1 ? LabelFace::Gothic : LabelFace::Number;
    for (int k = 1; k <= count; ++k) {
        const int ticket = firstTicket + k - 1;
        if (s.label1 == nullptr)
            out.texts[k - 1] = seirikenNumberText(s.firstNumber + ticket - 1, pad);
        else if (ticket == 1)
            out.texts[k - 1] = QString::fromUtf16(s.label1);
        else
            out.texts[k - 1] = seirikenNumberText(s.firstNumber + ticket - 2, pad);
    }
    return out;
}

QString seirikenStyleListText(int style) {
    if (style < 0 || style >= SeirikenStyleCount)
        return {};
    const Style& s = kStyles[style];
    const int last = s.firstNumber + 23 - (s.label1 ? 1 : 0);
    QString text = QString::fromUtf16(s.listPrefix) + QLatin1Char(' ') + QString::number(last);
    if (style == 0)
        text += QStringLiteral(" （既定の表示）");
    return text;
}

QString seirikenErrorMessage(int code, const QString& description) {
    return QStringLiteral("エラーです！\r\n\r\nコード：%1\r\n\r\n内容：%2\r\n\r\nモジュール：IniIO-SeirikenNumSet( )")
        .arg(code)
        .arg(description);
}
