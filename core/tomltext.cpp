// SPDX-License-Identifier: GPL-3.0-or-later
#include "tomltext.h"

#include <QStringDecoder>

// Walks the decoded text once as a small state machine. Each character is copied, escaped or
// refused according to whether it stands in plain TOML, a comment or one of the four kinds of
// string.
QString asciiToml(QByteArrayView bytes, QByteArray& out, int maxKeyParts) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return QStringLiteral("UTF-8 のテキストではありません");
    // A refusal further down leaves the part converted so far in out, so the returned text has to
    // be looked at first.
    out.clear();
    out.reserve(bytes.size() + bytes.size() / 2);
    enum class In { Plain, Comment, Basic, MultiBasic, Literal, MultiLiteral } in = In::Plain;
    int line = 1;
    int dots = 0;  // outside quotes on this line: the parts of its keys, less one
    const qsizetype n = text.size();
    // Reading past the end gives 0, which spares the look-ahead tests below their own bounds
    // checks.
    const auto at = [&](qsizetype i) { return i < n ? text[i].unicode() : char16_t(0); };
    const auto run = [&](qsizetype i, char16_t c) {
        qsizetype k = i;
        while (k < n && text[k].unicode() == c)
            ++k;
        return k - i;
    };
    // The escape of the character at i (and its low surrogate), moving i past it.
    const auto escape = [&](qsizetype& i) {
        char32_t cp = text[i].unicode();
        if (QChar::isHighSurrogate(cp) && i + 1 < n) {
            cp = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        out += cp > 0xFFFF ? QByteArray("\\U") + QByteArray::number(cp, 16).rightJustified(8, '0')
                           : QByteArray("\\u") + QByteArray::number(cp, 16).rightJustified(4, '0');
    };
    // A byte order mark at the start is skipped; the plain state would otherwise refuse it as a
    // character beyond ASCII.
    for (qsizetype i = (at(0) == 0xFEFF ? 1 : 0); i < n; ++i) {
        const char16_t c = text[i].unicode();
        line += c == u'\n' ? 1 : 0;
        dots = c == u'\n' ? 0 : dots;
        const bool ascii = c < 0x80;
        switch (in) {
        case In::Plain:
            if (!ascii)
                return QStringLiteral("%1 行目: 引用符で囲んだ文字列とコメントの外に ASCII 以外の文字があります").arg(line);
            // With maxKeyParts 3, a.b.c passes with two dots and a.b.c.d is refused at its third.
            // Every unquoted dot of the line counts, those of a value such as 1.5 too.
            if (c == u'.' && maxKeyParts > 0 && ++dots >= maxKeyParts)
                return QStringLiteral("%1 行目: キーが %2 段を超えて入れ子になっています").arg(line).arg(maxKeyParts);
            if (c == u'#') {
                in = In::Comment;
            } else if (c == u'"' || c == u'\'') {
                // Two quotes are an empty string: the first opens a single-line text and the
                // second closes it on the next turn. Three or more open a multi-line text.
                const bool multi = run(i, c) >= 3;
                in = c == u'"' ? (multi ? In::MultiBasic : In::Basic) : (multi ? In::MultiLiteral : In::Literal);
                out += multi ? "\"\"\"" : "\"";
                // Skips two of the three opening quotes; the loop's own step takes the last.
                i += multi ? 2 : 0;
                continue;
            }
            out += char(c);
            break;
        case In::Comment:
            if (c == u'\n')
                in = In::Plain;
            out += ascii ? char(c) : '_';
            // A surrogate pair is one character, so its second half is passed over and gives no
            // second "_".
            if (QChar::isHighSurrogate(c) && QChar::isLowSurrogate(at(i + 1)))
                ++i;
            break;
        case In::Basic:
        case In::MultiBasic:
            if (!ascii) {
                escape(i);
            } else if (c == u'\\') {
                // An escape is copied whole; one of a character beyond ASCII is no escape.
                if (at(i + 1) >= 0x80)
                    return QStringLiteral("%1 行目: ASCII 以外の文字の前にバックスラッシュがあります").arg(line);
                // The backslash and the character after it go out together, so that an escaped
                // quote is not taken for the closing one. A line break is left to the next turn,
                // which has to count the line.
                out += '\\';
                if (i + 1 < n && at(i + 1) != u'\n') {
                    out += char(at(i + 1));
                    ++i;
                }
            } else if (c == u'"' && (in == In::Basic || run(i, c) >= 3)) {
                // A multi-line text may end in one or two quotes of its own, so a run of four or
                // five is copied whole along with the closing three.
                const qsizetype quotes = in == In::Basic ? 1 : run(i, c);
                out += QByteArray(quotes, '"');
                i += quotes - 1;
                in = In::Plain;
            } else {
                if (c == u'\n' && in == In::Basic)
                    in = In::Plain;  // TOML refuses it; the scan goes on outside
                out += char(c);
            }
            break;
        case In::Literal:
        case In::MultiLiteral:
            if (c == u'\'' && (in == In::Literal || run(i, c) >= 3)) {
                // Up to two quotes before the closing three belong to the text.
                const qsizetype quotes = in == In::Literal ? 1 : run(i, c);
                // Two quotes of text and three closing ones make five at most.
                if (quotes > 5)
                    return QStringLiteral("%1 行目: 引用符が 6 つ以上続いています").arg(line);
                // A run of five in a multi-line literal puts out two single quotes as text, then
                // three double quotes to close. A single-line literal has none to put out.
                out += QByteArray(quotes - (in == In::Literal ? 1 : 3), '\'');
                out += in == In::Literal ? "\"" : "\"\"\"";
                i += quotes - 1;
                in = In::Plain;
            } else if (!ascii) {
                escape(i);
            } else if (c == u'\\' || c == u'"') {
                // Both characters are ordinary in a literal text but special in the double quotes
                // it now gets, so C:\dir becomes C:\\dir.
                out += '\\';
                out += char(c);
            } else {
                // As in the basic string, a line break ends a single-line text, so one missing
                // quote does not turn the rest of the file inside out.
                if (c == u'\n' && in == In::Literal)
                    in = In::Plain;
                out += char(c);
            }
            break;
        }
    }
    return QString();
}
