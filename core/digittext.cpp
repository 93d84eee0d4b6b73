// SPDX-License-Identifier: GPL-3.0-or-later
#include "digittext.h"

#include <QRegularExpression>
#include <cmath>

// Turns a cell's value into the characters its positions light. prepareDigitText runs the zero
// rule, then the zero fill, then the shift, and digitPositions or lastDigits cuts the result to
// its last keta characters. Appended spaces therefore push digits left: "120" with shift 1 and
// keta 4 ends as "120 ".
Value applyZeroMode(const Value& v, int zeroMode) {
    switch (zeroMode) {
    case 0:
        return v.isEmptyText() || v.equals(0) ? Value(QString()) : v;
    case 1:
        return v.isEmptyText() || v.equals(0) ? Value(0) : v;
    case 2:
        if (v.equals(-1))
            return Value(0);
        return v.equals(0) ? Value(QString()) : v;
    case 3:
        return v.equals(-1) || v.equals(0) || v.isEmptyText() ? Value(0) : v;
    default:
        return v;
    }
}

namespace {

// Sign and decimal digits (no leading zeros) of the integer a value stands for. Integers and
// integer texts keep every digit; other numbers go through a double and are rounded.
bool integerDigits(const Value& v, bool* negative, QString* digits) {
    QString text;
    if (v.isInteger()) {
        text = v.toText();
    } else if (v.isText()) {
        static const QRegularExpression integerText(QStringLiteral("^[+-]?[0-9]+$"));
        const QString t = v.toText().trimmed();
        if (integerText.match(t).hasMatch())
            text = t;
    }
    // Still empty for a real number and for a text that is not a plain integer. A value with no
    // finite number returns false, and applyFillZero then hands it back untouched.
    if (text.isEmpty()) {
        const auto n = v.number();
        if (!n || !std::isfinite(*n))
            return false;
        text = QString::number(std::round(*n), 'f', 0);
    }
    *negative = text.startsWith(u'-');
    if (*negative || text.startsWith(u'+'))
        text.remove(0, 1);
    qsizetype first = 0;
    // Stops one short of the end so that "000" keeps a single "0".
    while (first < text.size() - 1 && text.at(first) == u'0')
        ++first;
    *digits = text.mid(first);
    // A text such as "-00" arrives here as "0" and must not show a minus sign.
    if (*digits == u"0")
        *negative = false;
    return true;
}

} // namespace

Value applyFillZero(const Value& v, int fillZero) {
    bool negative = false;
    QString digits;
    if (fillZero <= 0 || !integerDigits(v, &negative, &digits))
        return v;
    // Counts digits without the sign: -5 with fillZero 3 becomes "-005", and 12345 keeps all its
    // digits.
    if (digits.size() < fillZero)
        digits.prepend(QString(fillZero - digits.size(), u'0'));
    if (negative)
        digits.prepend(u'-');
    return Value(digits);
}

QString applyShift(const Value& v, int shift) {
    QString text = v.toText();
    if (shift > 0)
        text.append(QString(shift, u' '));
    return text;
}

QString prepareDigitText(const Value& value, int zeroMode, int fillZero, int shift) {
    return applyShift(applyFillZero(applyZeroMode(value, zeroMode), fillZero), shift);
}

QString digitPositions(const QString& prepared, int keta) {
    if (keta <= 0)
        return {};
    if (keta <= prepared.size())
        return prepared.right(keta);
    return QString(keta - prepared.size(), u' ') + prepared;
}

QString lastDigits(const QString& prepared, int keta) {
    return keta <= 0 ? QString() : prepared.right(keta);
}
