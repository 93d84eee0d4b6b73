// SPDX-License-Identifier: GPL-3.0-or-later
// Shift-JIS conversion and the byte-string helpers.
#include <QtTest>

#include <QStringDecoder>
#include <QStringEncoder>
#include <thread>

#include "text/bytestring.h"
#include "text/sjis.h"

namespace {

constexpr const char* kCodec = "windows-31j";

}  // namespace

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
    void codeAt_data();
    void codeAt();
    void codeAtMatchesAFreshEncoder();
    void decodeMatchesAFreshDecoder();
    void conversionAfterAnError();
    void threadsConvertApart();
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
    // A cut never shows what a stray byte would form on its own or with its neighbour.
    // The trail byte of ア (83 41) alone is the letter A.
    QTest::newRow("cut leaves an ascii trail byte") << u"aア"_qs << 3 << 1 << QString();
    // は次 is 82 CD 8E 9F: bytes 2 and 3 are CD, the half-width ﾍ, and 次's lead.
    QTest::newRow("cut leaves a katakana trail byte") << u"は次"_qs << 2 << 2 << QString();
    // ぁあ is 82 9F 82 A0: bytes 2 and 3 (9F 82) form the kanji 氓.
    QTest::newRow("cut across two characters") << u"ぁあ"_qs << 2 << 2 << QString();
    QTest::newRow("cut keeps the whole characters inside") << u"ぁあい"_qs << 2 << 4 << u"あ"_qs;
    QTest::newRow("start below one") << u"AB"_qs << 0 << 1 << u"A"_qs;
    QTest::newRow("unencodable is the byte '?'") << u"駅🚌B"_qs << 3 << 2 << u"?B"_qs;
    QTest::newRow("look-alike mapped") << u"A〜"_qs << 2 << 2 << u"～"_qs;
}

void TestSjis::midB() {
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, count);
    QFETCH(QString, slice);
    QCOMPARE(MidB_ASCII(text, start, count), slice);
}

void TestSjis::codeAt_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("length");
    QTest::newRow("ascii") << u"A"_qs << 0x41 << 1;
    QTest::newRow("kanji") << u"駅"_qs << 0x8977 << 1;
    QTest::newRow("half-width katakana") << u"ｱ"_qs << 0xB1 << 1;
    QTest::newRow("IBM kanji") << u"髙"_qs << 0xFBFC << 1;
    QTest::newRow("replacement character") << u"\uFFFD"_qs << -1 << 1;
    QTest::newRow("emoji: a surrogate pair is one character") << u"🚌A"_qs << -1 << 2;
    QTest::newRow("lone high surrogate") << QString(QChar(0xD800)) + u"A"_qs << -1 << 1;
    QTest::newRow("lone low surrogate") << QString(QChar(0xDC00)) << -1 << 1;
    // The encoder writes nothing at all for a soft hyphen.
    QTest::newRow("soft hyphen") << u"\u00AD"_qs << -1 << 1;
    // Look-alikes are mapped by the callers, not here.
    QTest::newRow("wave dash unmapped") << u"〜"_qs << -1 << 1;
}

void TestSjis::codeAt() {
    QFETCH(QString, text);
    QFETCH(int, code);
    QFETCH(int, length);
    qsizetype n = 0;
    QCOMPARE(sjis::codeAt(text, 0, &n), code);
    QCOMPARE(n, qsizetype(length));
}

void TestSjis::codeAtMatchesAFreshEncoder() {
    // The reused encoder judges a character by its output; a fresh encoder for each
    // character reports errors itself. Both must agree on every code point.
    (void)sjis::codeAt(u"🚌"_qs, 0);  // the shared encoder has seen an error first
    auto check = [](const QString& ch) {
        QStringEncoder fresh(kCodec, QStringConverter::Flag::Stateless);
        const QByteArray bytes = fresh.encode(ch);
        const bool ok = !fresh.hasError() && !bytes.isEmpty();
        int want = -1;
        if (ok)
            want = bytes.size() == 2 ? (uchar(bytes[0]) << 8 | uchar(bytes[1])) : uchar(bytes[0]);
        const int got = sjis::codeAt(ch, 0);
        if (got != want)
            QFAIL(qPrintable(u"U+%1: %2, a fresh encoder gives %3"_qs.arg(ch.toUcs4().value(0), 0, 16)
                                 .arg(got, 0, 16)
                                 .arg(want, 0, 16)));
    };
    for (char32_t u = 0; u < 0x10000; ++u) {
        check(QString(QChar(char16_t(u))));
        if (QTest::currentTestFailed())
            return;
    }
    for (char32_t u : {0x1F68CU, 0x20B9FU, 0x10FFFFU})
        check(QString::fromUcs4(&u, 1));
}

void TestSjis::decodeMatchesAFreshDecoder() {
    // Every one- and two-byte sequence: what decodes cleanly in a fresh decoder decodes to
    // the same here, and what does not is marked.
    (void)sjis::decode(QByteArray("\xA0"));  // the shared decoder has seen an error first
    int valid = 0;
    auto check = [&](const QByteArray& bytes) {
        QStringDecoder fresh(kCodec, QStringConverter::Flag::Stateless);
        const QString want = fresh.decode(bytes);
        const QString got = sjis::decode(bytes);
        const bool ok = !fresh.hasError() && !want.isEmpty();
        valid += ok;
        if (ok ? got != want : !got.contains(QChar::ReplacementCharacter))
            QFAIL(qPrintable(u"%1 gives %2, a fresh decoder %3"_qs.arg(QString::fromLatin1(bytes.toHex()),
                                                                       got, want)));
    };
    for (int b = 0; b < 256 && !QTest::currentTestFailed(); ++b)
        check(QByteArray(1, char(b)));
    for (int lead = 0; lead < 256; ++lead) {
        if (!sjis::isLeadByte(uchar(lead)))
            continue;
        for (int trail = 0; trail < 256 && !QTest::currentTestFailed(); ++trail)
            check(QByteArray(1, char(lead)) + char(trail));
    }
    // The single bytes and the double-byte codes of CP932 (ICU's table).
    QCOMPARE(valid, 9795);
}

void TestSjis::conversionAfterAnError() {
    // Once a converter has met a bad character it must still convert good ones.
    QCOMPARE(sjis::encodeLossy(u"🚌駅"_qs), QByteArray("?\x89\x77"));
    QCOMPARE(sjis::encode(u"駅"_qs).ok, true);
    QCOMPARE(sjis::encode(u"A¥"_qs).badIndex, 1);
    QCOMPARE(sjis::encode(u"次は"_qs).bytes, QByteArray("\x8E\x9F\x82\xCD"));
    QCOMPARE(sjis::decode(QByteArray("\xA0\x8E\x9F")), u"\uFFFD次"_qs);
    QCOMPARE(sjis::decode(QByteArray("\x8E\x9F")), u"次"_qs);
    // 0x7F really is U+001A, the same character the decoder writes for bad bytes.
    QCOMPARE(sjis::decode(QByteArray("\x7F")), u"\u001A"_qs);
}

void TestSjis::threadsConvertApart() {
    // Each thread has its own converters: conversions running side by side do not mix.
    const QString text = u"市立総合病院前ｺﾐｭﾆﾃｨ🚌〜A"_qs;
    const QByteArray bytes = sjis::encodeLossy(text);
    const QString back = sjis::decode(bytes);
    std::atomic<int> wrong = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i)
                if (sjis::encodeLossy(text) != bytes || sjis::decode(bytes) != back)
                    ++wrong;
        });
    for (std::thread& t : threads)
        t.join();
    QCOMPARE(wrong.load(), 0);
}

QTEST_APPLESS_MAIN(TestSjis)
#include "test_sjis.moc"
