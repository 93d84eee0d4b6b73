// Shift-JIS conversion and the byte-string helpers.
#include <QtTest>

#include "hostlib/bytestring.h"
#include "hostlib/sjis.h"

class TestSjis : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void encodeStrict_data();
    void encodeStrict();
    void decode_data();
    void decode();
    void lenB_data();
    void lenB();
    void midB_data();
    void midB();
};

void TestSjis::encodeStrict_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("badIndex");

    QTest::newRow("ascii") << u"AB1"_qs << true << QByteArray("AB1") << -1;
    QTest::newRow("kanji") << u"次は"_qs << true << QByteArray("\x8E\x9F\x82\xCD") << -1;
    QTest::newRow("half-width katakana is one byte") << u"ｱｲ"_qs << true << QByteArray("\xB1\xB2") << -1;
    QTest::newRow("fullwidth tilde") << u"～"_qs << true << QByteArray("\x81\x60") << -1;
    // Typed on other systems the wave dash has no CP932 code; it must map, not fail.
    QTest::newRow("wave dash maps to fullwidth tilde") << u"〜"_qs << true << QByteArray("\x81\x60") << -1;
    QTest::newRow("minus sign maps") << u"−"_qs << true << QByteArray("\x81\x7C") << -1;
    QTest::newRow("NEC circled digit") << u"①"_qs << true << QByteArray("\x87\x40") << -1;
    QTest::newRow("IBM kanji") << u"髙"_qs << true << QByteArray("\xFB\xFC") << -1;
    QTest::newRow("emoji is reported") << u"駅🚌"_qs << false << QByteArray() << 1;
    QTest::newRow("yen sign is reported") << u"A¥"_qs << false << QByteArray() << 1;
}

void TestSjis::encodeStrict() {
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QByteArray, bytes);
    QFETCH(int, badIndex);
    const sjis::Encoded e = sjis::encode(text);
    QCOMPARE(e.ok, ok);
    QCOMPARE(e.bytes, bytes);
    QCOMPARE(e.badIndex, badIndex);
}

void TestSjis::decode_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("dropped");

    QTest::newRow("kanji") << QByteArray("\x8E\x9F\x82\xCD") << u"次は"_qs << u"次は"_qs;
    QTest::newRow("half-width katakana") << QByteArray("\xBA\xD0") << u"ｺﾐ"_qs << u"ｺﾐ"_qs;
    // A lead byte at the very end must not vanish silently from a file's text.
    QTest::newRow("orphan lead byte at end") << QByteArray("A\x82") << u"A\uFFFD"_qs << u"A"_qs;
    QTest::newRow("unassigned byte") << QByteArray("\xA0Z") << u"\uFFFDZ"_qs << u"Z"_qs;
    // A lead byte followed by a byte that cannot trail: the second byte is kept.
    QTest::newRow("lead byte before a blank") << QByteArray("\x82 B") << u"\uFFFD B"_qs << u" B"_qs;
    QTest::newRow("empty") << QByteArray() << QString() << QString();
}

void TestSjis::decode() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(QString, dropped);
    QCOMPARE(sjis::decode(bytes), text);
    QCOMPARE(sjis::decodeDroppingInvalid(bytes), dropped);
}

void TestSjis::lenB_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("length");
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("full-width") << u"市役所前"_qs << 8;
    QTest::newRow("mixed") << u"ｺﾐｭﾆﾃｨｾﾝﾀｰ前"_qs << 12;
    QTest::newRow("unencodable counts as one byte") << u"駅🚌"_qs << 3;
}

void TestSjis::lenB() {
    QFETCH(QString, text);
    QFETCH(int, length);
    QCOMPARE(LenB_ASCII(text), length);
}

void TestSjis::midB_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("slice");

    QTest::newRow("first full-width cell") << u"次は駅"_qs << 1 << 2 << u"次"_qs;
    QTest::newRow("last full-width cell") << u"次は駅"_qs << 5 << 2 << u"駅"_qs;
    QTest::newRow("two half-width in one cell") << u"ABCD"_qs << 3 << 2 << u"CD"_qs;
    QTest::newRow("last odd byte") << u"ABC"_qs << 3 << 2 << u"C"_qs;
    QTest::newRow("beyond the end") << u"AB"_qs << 3 << 2 << QString();
    QTest::newRow("count zero") << u"AB"_qs << 1 << 0 << QString();
    // "aあb" is 61 82 A0 62: the two-byte cells cut あ in half. Each cell drops its broken
    // half, and the "b" after it is still there (the cut must not swallow it).
    QTest::newRow("cut through a character, first half") << u"aあb"_qs << 1 << 2 << u"a"_qs;
    QTest::newRow("cut through a character, second half") << u"aあb"_qs << 3 << 2 << u"b"_qs;
    // The trail byte of ア (83 41) is an ASCII letter on its own: it shows as that letter.
    QTest::newRow("cut leaves an ascii trail byte") << u"aア"_qs << 3 << 1 << u"A"_qs;
    QTest::newRow("start below one") << u"AB"_qs << 0 << 1 << u"A"_qs;
}

void TestSjis::midB() {
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, count);
    QFETCH(QString, slice);
    QCOMPARE(MidB_ASCII(text, start, count), slice);
}

QTEST_APPLESS_MAIN(TestSjis)
#include "test_sjis.moc"
