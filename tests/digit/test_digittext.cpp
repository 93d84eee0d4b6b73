// SPDX-License-Identifier: GPL-3.0-or-later
// What a digit cell lights: the value tests, the zero rule, leading zeros, shift and the
// positions, as pure functions on values.
#include <QtTest>

#include "core/digittext.h"
#include "core/value.h"

// Lets a Value travel inside a QVariant, which addColumn<Value>() and QFETCH below rely on; it has
// to stand at global scope, ahead of their first use.
Q_DECLARE_METATYPE(Value)

class TestDigitText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs the slots by name: the one ending in _data fills a table, then the slot
    // without the suffix runs once for each row. Renaming one of a pair breaks the link.
    void valueTests_data();
    void valueTests();
    void positions_data();
    void positions();
    void lastDigits_data();
    void lastDigits();
};

// Each row streams its cells in the order the columns are added, and with exactly the column's
// type, so the values are wrapped in Value(...) instead of being passed as bare literals.
void TestDigitText::valueTests_data() {
    QTest::addColumn<Value>("value");
    QTest::addColumn<bool>("number");
    QTest::addColumn<bool>("zero");
    QTest::addColumn<bool>("minusOne");
    QTest::addColumn<bool>("emptyText");

    QTest::newRow("integer 0") << Value(0) << true << true << false << false;
    QTest::newRow("real 0") << Value(0.0) << true << true << false << false;
    QTest::newRow("integer -1") << Value(-1) << true << false << true << false;
    QTest::newRow("text 0 equals 0") << Value("0") << true << true << false << false;
    QTest::newRow("text -1 equals -1") << Value("-1") << true << false << true << false;
    QTest::newRow("text 15 with blanks reads as a number") << Value(" 15 ") << true << false << false << false;
    QTest::newRow("other text equals no number") << Value("abc") << false << false << false << false;
    QTest::newRow("empty text equals nothing but itself") << Value("") << false << false << false << true;
    // The settings loader assigns one space: it must not count as 0 or as empty.
    QTest::newRow("one space") << Value(" ") << false << false << false << false;
    QTest::newRow("nothing") << Value() << false << false << false << false;
}

void TestDigitText::valueTests() {
    QFETCH(Value, value);
    QFETCH(bool, number);
    QFETCH(bool, zero);
    QFETCH(bool, minusOne);
    QFETCH(bool, emptyText);
    // The four answers are checked separately because none follows from another: " 15 " reads as a
    // number yet equals neither 0 nor -1, and "" is the one row where isEmptyText() holds.
    QCOMPARE(value.readsAsNumber(), number);
    QCOMPARE(value.equals(0), zero);
    QCOMPARE(value.equals(-1), minusOne);
    QCOMPARE(value.isEmptyText(), emptyText);
}

// Positions are written left to right with '_' for a position where only the dim 8 shows.
void TestDigitText::positions_data() {
    // The next four columns are arguments: zeroMode, fillZero and shift go to prepareDigitText(),
    // keta to digitPositions(). The last column is the picture expected from both steps together.
    QTest::addColumn<Value>("value");
    QTest::addColumn<int>("keta");
    QTest::addColumn<int>("zeroMode");
    QTest::addColumn<int>("fillZero");
    QTest::addColumn<int>("shift");
    QTest::addColumn<QString>("positions");

    QTest::newRow("5") << Value(5) << 4 << 0 << 0 << 0 << u"___5"_qs;
    QTest::newRow("12345 loses its leading digit") << Value(12345) << 4 << 0 << 0 << 0 << u"2345"_qs;
    QTest::newRow("0, mode 0 blank") << Value(0) << 4 << 0 << 0 << 0 << u"____"_qs;
    QTest::newRow("0, mode 1 shows 0") << Value(0) << 4 << 1 << 0 << 0 << u"___0"_qs;
    // The fill works on the 0 that mode 1 lets through: "0" grows to "000", and right alignment in
    // four positions leaves one blank in front. With mode 0 the cell would be blank, as two rows
    // above.
    QTest::newRow("0, mode 1, fill 3") << Value(0) << 4 << 1 << 3 << 0 << u"_000"_qs;
    QTest::newRow("-1, mode 2 shows 0") << Value(-1) << 4 << 2 << 0 << 0 << u"___0"_qs;
    QTest::newRow("-1, mode 3 shows 0") << Value(-1) << 4 << 3 << 0 << 0 << u"___0"_qs;
    QTest::newRow("-1, mode 0 as it is") << Value(-1) << 4 << 0 << 0 << 0 << u"__-1"_qs;
    QTest::newRow("empty text, mode 3 shows 0") << Value("") << 4 << 3 << 0 << 0 << u"___0"_qs;
    QTest::newRow("empty text, mode 2 blank") << Value("") << 4 << 2 << 0 << 0 << u"____"_qs;
    QTest::newRow("text 7, fill 3") << Value("7") << 4 << 0 << 3 << 0 << u"_007"_qs;
    QTest::newRow("210, shift 1") << Value(210) << 4 << 0 << 0 << 1 << u"210_"_qs;
    // A shift appends spaces before the text is cut: "12" becomes "12" plus three spaces, five
    // characters, and the last four start at the 2.
    QTest::newRow("12, shift 3 loses the 1") << Value(12) << 4 << 0 << 0 << 3 << u"2___"_qs;
    QTest::newRow("non-numeric text, no rule, no zeros") << Value("AB") << 4 << 0 << 3 << 0 << u"__AB"_qs;

    // Numeric texts follow the same rules as numbers.
    QTest::newRow("text 0, mode 0 blank") << Value("0") << 4 << 0 << 0 << 0 << u"____"_qs;
    QTest::newRow("text -1, mode 2 shows 0") << Value("-1") << 4 << 2 << 0 << 0 << u"___0"_qs;
    QTest::newRow("0, mode 2 blank") << Value(0) << 4 << 2 << 0 << 0 << u"____"_qs;
    // A mode outside 0 to 3 must not fall into the blanking of mode 0: the 0 stays as it is.
    QTest::newRow("0, mode -1: no rule") << Value(0) << 4 << -1 << 0 << 0 << u"___0"_qs;
    QTest::newRow("one space blanks the cell") << Value(" ") << 4 << 0 << 0 << 0 << u"____"_qs;
    QTest::newRow("nothing shows nothing") << Value() << 4 << 1 << 0 << 0 << u"____"_qs;

    // Leading zeros keep the sign in front and every digit of a longer number.
    QTest::newRow("-5, fill 3") << Value(-5) << 4 << 0 << 3 << 0 << u"-005"_qs;
    QTest::newRow("-1, mode 0, fill 3") << Value(-1) << 4 << 0 << 3 << 0 << u"-001"_qs;
    // Filling first rounds to a whole number. 2.5 gives 3 and so "03"; rounding half to even would
    // give "02".
    QTest::newRow("2.5, fill 2 rounds half away from zero") << Value(2.5) << 4 << 0 << 2 << 0 << u"__03"_qs;
    // Rounding gives zero here, and the sign must go with the fraction, or the cell would show
    // "-00".
    QTest::newRow("-0.4, fill 2 has no minus") << Value(-0.4) << 4 << 0 << 2 << 0 << u"__00"_qs;
    QTest::newRow("1.5 without fill keeps its point") << Value(1.5) << 4 << 0 << 0 << 0 << u"_1.5"_qs;
    QTest::newRow("negative fill is off") << Value(7) << 4 << 0 << -2 << 0 << u"___7"_qs;
    // The order matters: 7 is filled to "07", then shifted to "07 ". Shifting first would leave
    // the fill a text with a space at its end.
    QTest::newRow("fill then shift") << Value(7) << 4 << 0 << 2 << 1 << u"_07_"_qs;
    // Large integers keep their exact last digits (no detour through a double).
    QTest::newRow("2^53+1, fill 1") << Value(qint64(9007199254740993)) << 4 << 0 << 1 << 0 << u"0993"_qs;
    // The number is above the largest qint64, 9223372036854775807, so its last digits survive only
    // if the text is not forced through that type either.
    QTest::newRow("20-digit text, fill 1") << Value("12345678901234567891") << 4 << 0 << 1 << 0 << u"7891"_qs;
    // The text is taken as the number 3 and written anew with two digits; keeping its own zeros
    // would light all four positions.
    QTest::newRow("text with leading zeros, fill 2") << Value("0003") << 4 << 0 << 2 << 0 << u"__03"_qs;

    // Settings read from a store skip the setters' limits.
    QTest::newRow("shift beyond the digits") << Value(12) << 4 << 0 << 0 << 9 << u"____"_qs;
    // The fill gives "000005", and the cut to four positions drops the two front zeros.
    QTest::newRow("fill beyond the digits") << Value(5) << 4 << 0 << 6 << 0 << u"0005"_qs;
    QTest::newRow("keta 6") << Value(12345) << 6 << 0 << 0 << 0 << u"_12345"_qs;
    // The zero rule looks at the whole value, not at the digit left over: 210 is not 0, so its
    // last digit still shows in mode 0.
    QTest::newRow("keta 1") << Value(210) << 1 << 0 << 0 << 0 << u"0"_qs;
    QTest::newRow("keta 0 has no positions") << Value(5) << 0 << 0 << 0 << 0 << QString();
    QTest::newRow("negative keta has no positions") << Value(5) << -3 << 0 << 0 << 0 << QString();
}

void TestDigitText::positions() {
    QFETCH(Value, value);
    QFETCH(int, keta);
    QFETCH(int, zeroMode);
    QFETCH(int, fillZero);
    QFETCH(int, shift);
    QFETCH(QString, positions);
    const Value before = value;
    // The same order as the data assumes: the zero rule, fill and shift make a text first, and
    // only then is it fitted to keta positions.
    const QString prepared = prepareDigitText(value, zeroMode, fillZero, shift);
    QCOMPARE(digitPositions(prepared, keta), QString(positions).replace(u'_', u' '));
    QCOMPARE(value, before); // a working copy: the value itself is not changed
}

// Here the text is already prepared, so the rows cover the cut alone. Unlike digitPositions(),
// lastDigits() does not pad: "5" with four digits stays one character long.
void TestDigitText::lastDigits_data() {
    QTest::addColumn<QString>("prepared");
    QTest::addColumn<int>("keta");
    QTest::addColumn<QString>("lit");

    QTest::newRow("short text is not filled") << u"5"_qs << 4 << u"5"_qs;
    QTest::newRow("long text keeps the last digits") << u"12345"_qs << 4 << u"2345"_qs;
    QTest::newRow("shift spaces count") << u"210 "_qs << 4 << u"210 "_qs;
    QTest::newRow("keta 0") << u"5"_qs << 0 << QString();
}

void TestDigitText::lastDigits() {
    QFETCH(QString, prepared);
    QFETCH(int, keta);
    QFETCH(QString, lit);
    // The leading :: is needed: inside the class the plain name finds this test slot, which hides
    // the free function under test.
    QCOMPARE(::lastDigits(prepared, keta), lit);
}

// No window is opened, so a core application is enough and the test runs without a display.
QTEST_GUILESS_MAIN(TestDigitText)
#include "test_digittext.moc"
