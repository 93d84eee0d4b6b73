// SPDX-License-Identifier: GPL-3.0-or-later
// The strict CSV reader: what it reads from the files real feeds and spreadsheets write,
// and where it says a damaged file goes wrong.
#include <QtTest>

#include "tools/route/csvreader.h"

namespace {

// The text in pieces of a few bytes, so that every record, field, quote, CR LF and UTF-8
// character is cut somewhere by a chunk's end.
class ChunkSource : public ByteSource {
public:
    ChunkSource(const QByteArray& bytes, qsizetype chunk, qint64 failAt = -1)
        : m_bytes(bytes), m_chunk(chunk), m_failAt(failAt) {}
    qint64 read(char* to, qint64 max) override {
        if (m_failAt >= 0 && m_at >= m_failAt)
            return -1;
        const qint64 n = std::min<qint64>({max, m_chunk, m_bytes.size() - m_at});
        std::memcpy(to, m_bytes.constData() + m_at, size_t(n));
        m_at += n;
        return n;
    }
    QString error() const override { return QStringLiteral("the source failed"); }

private:
    QByteArray m_bytes;
    qsizetype m_chunk;
    qint64 m_failAt;
    qint64 m_at = 0;
};

// The chunk sizes each text is read in: whole, and cut in pieces of 1, 2, 3 and 7 bytes.
const QList<qsizetype> Chunks{0, 1, 2, 3, 7};

}  // namespace

class TestCsvReader : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void reads_data();
    void reads();
    void refuses_data();
    void refuses();
    void fieldPositions();
    void limits_data();
    void limits();
    void skipsEmptyLines_data();
    void skipsEmptyLines();
    void sourceFailure();
};

void TestCsvReader::reads_data() {
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QList<QStringList>>("records");
    QTest::addColumn<QList<int>>("lines");  // where each record starts

    QTest::newRow("LF") << QByteArray("a,b\nc,d\n") << QList<QStringList>{{"a", "b"}, {"c", "d"}} << QList<int>{1, 2};
    QTest::newRow("CR LF, no line end at the end")
        << QByteArray("a,b\r\nc,d") << QList<QStringList>{{"a", "b"}, {"c", "d"}} << QList<int>{1, 2};
    // A lone CR (old Mac files) is a line end too, not part of a field.
    QTest::newRow("lone CR") << QByteArray("a\rb\r") << QList<QStringList>{{"a"}, {"b"}} << QList<int>{1, 2};
    QTest::newRow("quoted comma, quote and line break")
        << QByteArray("\"a,\"\"b\"\"\",\"x\r\ny\"\nc\n") << QList<QStringList>{{"a,\"b\"", "x\r\ny"}, {"c"}}
        << QList<int>{1, 3};
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBFstop_id,stop_name\n")
                                     << QList<QStringList>{{"stop_id", "stop_name"}} << QList<int>{1};
    QTest::newRow("blanks around a quoted field dropped, unquoted kept")
        << QByteArray("a , \"b\" ,\t\"c\"\n") << QList<QStringList>{{"a ", "b", "c"}} << QList<int>{1};
    QTest::newRow("empty fields and a trailing comma")
        << QByteArray(",,\"\",\n") << QList<QStringList>{{"", "", "", ""}} << QList<int>{1};
    // Blank lines are records of one empty field; callers skip them, the lines still count.
    QTest::newRow("blank lines") << QByteArray("a\n\n\r\nb\n\n") << QList<QStringList>{{"a"}, {""}, {""}, {"b"}, {""}}
                                 << QList<int>{1, 2, 3, 4, 5};
    QTest::newRow("Japanese text") << QByteArray("母恋駅前,\"御崎, 東町\"\n")
                                   << QList<QStringList>{{u"母恋駅前"_qs, u"御崎, 東町"_qs}} << QList<int>{1};
    QTest::newRow("empty text") << QByteArray() << QList<QStringList>{} << QList<int>{};
}

void TestCsvReader::reads() {
    QFETCH(QByteArray, csv);
    QFETCH(QList<QStringList>, records);
    QFETCH(QList<int>, lines);
    for (qsizetype chunk : Chunks) {
        ChunkSource source(csv, chunk);
        CsvReader reader = chunk ? CsvReader(source) : CsvReader(csv);
        CsvRecord r;
        QList<QStringList> got;
        QList<int> gotLines;
        while (reader.next(r)) {
            got << r.fields();
            gotLines << reader.position(r.start).line;
        }
        QVERIFY2(!reader.failed(), qPrintable(reader.error()));
        QCOMPARE(got, records);
        QCOMPARE(gotLines, lines);
    }
}

void TestCsvReader::refuses_data() {
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");  // in characters, not bytes
    QTest::addColumn<QString>("needle");
    QTest::addColumn<int>("recordsBefore");  // read before the fault

    // Reading on after a stray quote would shift every later field of the record.
    QTest::newRow("quote inside an unquoted field") << QByteArray("a,b\n母恋\"駅前,c\n") << 2 << 3
                                                    << u"フィールドの途中"_qs << 1;
    QTest::newRow("text after the closing quote") << QByteArray("\"御崎\"駅前,1\n") << 1 << 5
                                                  << u"閉じた引用符"_qs << 0;
    // Named at the opening quote: the end of the file is no help to whoever fixes it.
    QTest::newRow("quote never closed") << QByteArray("a\nb,\"c\nd\ne\n") << 2 << 3 << u"閉じられていません"_qs << 1;
    QTest::newRow("fault after a quoted line break")
        << QByteArray("\"x\ny\",1\n2,3\"\n") << 3 << 4 << u"フィールドの途中"_qs << 1;
    QTest::newRow("column after a byte-order mark") << QByteArray("\xEF\xBB\xBF" "ab\"c\n") << 1 << 3
                                                    << u"フィールドの途中"_qs << 0;
    QTest::newRow("column after a lone CR") << QByteArray("a\rbc\"\n") << 2 << 3 << u"フィールドの途中"_qs << 1;
    QTest::newRow("Shift-JIS") << QByteArray("stop_id,stop_name\n1,\x95\xea\x97\xf6\n") << 2 << 3
                               << u"iconv -f CP932 -t UTF-8"_qs << 0;
    QTest::newRow("UTF-16") << QByteArray("\xFF\xFEs\0t\0", 6) << 1 << 1 << u"UTF-16"_qs << 0;
    QTest::newRow("NUL byte") << QByteArrayLiteral("a,b\nc\0,d\n") << 2 << 2 << u"NUL"_qs << 0;
    QTest::newRow("overlong UTF-8") << QByteArray("ab\xC0\xAF\n") << 1 << 3 << u"0xC0"_qs << 0;
    QTest::newRow("UTF-8 cut at the end") << QByteArray("東\xE4\xBA") << 1 << 2 << u"UTF-8 ではありません"_qs << 0;
}

void TestCsvReader::refuses() {
    QFETCH(QByteArray, csv);
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(QString, needle);
    QFETCH(int, recordsBefore);
    for (qsizetype chunk : Chunks) {
        ChunkSource source(csv, chunk);
        CsvReader reader = chunk ? CsvReader(source) : CsvReader(csv);
        CsvRecord r;
        int records = 0;
        while (reader.next(r))
            ++records;
        QVERIFY(reader.failed());
        QVERIFY(!reader.sourceFailed());
        // The whole text is checked before its first record; read in chunks, the records
        // before a byte that is not UTF-8 may come first.
        if (chunk == 0)
            QCOMPARE(records, recordsBefore);
        QCOMPARE(reader.errorPosition().line, line);
        QCOMPARE(reader.errorPosition().column, column);
        QVERIFY2(reader.error().contains(needle), qPrintable(reader.error()));
        QVERIFY(!reader.next(r));  // stays failed
    }
}

// Messages name a field by where it starts: its quote when quoted, its first character otherwise.
void TestCsvReader::fieldPositions() {
    CsvReader reader(QByteArray("\xEF\xBB\xBFid,名前\n0001, \"母恋\n駅前\",御崎\n"));
    CsvRecord r;
    QVERIFY(reader.next(r));
    QVERIFY(reader.next(r));
    QCOMPARE(r.fields(), (QStringList{"0001", u"母恋\n駅前"_qs, u"御崎"_qs}));
    QCOMPARE((QList<bool>{r.quoted(0), r.quoted(1), r.quoted(2)}), (QList<bool>{false, true, false}));
    const QList<std::pair<int, int>> expected{{2, 1}, {2, 7}, {3, 5}};
    for (int k = 0; k < 3; ++k) {
        const CsvPosition p = reader.position(r.offset(k));
        QCOMPARE(std::pair(p.line, p.column), expected.at(k));
    }
    QVERIFY(!reader.next(r));
    QVERIFY(!reader.failed());
}

void TestCsvReader::limits_data() {
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("message");

    // Limits of 8 bytes a field, 20 a record, 4 fields.
    QTest::newRow("field of 8 bytes") << QByteArray("a,12345678\n") << 0 << 0 << QString();
    QTest::newRow("field of 9 bytes") << QByteArray("a,b\nc,123456789,d\n") << 2 << 3 << u"フィールドが大きすぎます（8 バイト まで）"_qs;
    QTest::newRow("quoted field of 9 bytes") << QByteArray("a,\"12345\n789\"\n") << 1 << 3 << u"フィールドが大きすぎます"_qs;
    // The limit is on the field as written: a "" counts two.
    QTest::newRow("quoted field of 8 bytes with quotes") << QByteArray("\"12\"\"3456\"\n") << 0 << 0 << QString();
    QTest::newRow("blanks before a quote") << QByteArray("          \"a\"\n") << 1 << 1 << u"フィールドが大きすぎます"_qs;
    QTest::newRow("record of 21 bytes") << QByteArray("1234567,1234567,12345\n") << 1 << 1
                                        << u"レコードが大きすぎます（20 バイト まで）"_qs;
    QTest::newRow("five fields") << QByteArray(",,,,\n") << 1 << 1 << u"項目が多すぎます（4 個まで）"_qs;
}

// Limits hold however the text is cut, and a field is refused before more of it is read.
void TestCsvReader::limits() {
    QFETCH(QByteArray, csv);
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(QString, message);
    CsvLimits limits;
    limits.fieldBytes = 8;
    limits.recordBytes = 20;
    limits.fields = 4;
    for (qsizetype chunk : Chunks) {
        ChunkSource source(csv, chunk);
        CsvReader reader = chunk ? CsvReader(source, limits) : CsvReader(csv, limits);
        CsvRecord r;
        while (reader.next(r)) {
        }
        QCOMPARE(reader.failed(), !message.isEmpty());
        if (message.isEmpty())
            continue;
        QVERIFY2(reader.error().contains(message), qPrintable(reader.error()));
        QCOMPARE(reader.errorPosition().line, line);
        QCOMPARE(reader.errorPosition().column, column);
    }
}

void TestCsvReader::skipsEmptyLines_data() {
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QList<QStringList>>("records");
    QTest::addColumn<QList<int>>("lines");

    QTest::newRow("LF, CR LF and lone CR") << QByteArray("\n\r\n\ra\n\n\r\n\rb\r\r")
                                           << QList<QStringList>{{"a"}, {"b"}} << QList<int>{4, 8};
    QTest::newRow("a quoted line break is no empty line") << QByteArray("\n\"\n\",x\n\n")
                                                          << QList<QStringList>{{"\n", "x"}} << QList<int>{2};
    QTest::newRow("blanks are no empty line") << QByteArray("\n \n") << QList<QStringList>{{" "}} << QList<int>{2};
    QTest::newRow("nothing else") << QByteArray("\r\n\r\n\r") << QList<QStringList>{} << QList<int>{};
}

void TestCsvReader::skipsEmptyLines() {
    QFETCH(QByteArray, csv);
    QFETCH(QList<QStringList>, records);
    QFETCH(QList<int>, lines);
    for (qsizetype chunk : Chunks) {
        ChunkSource source(csv, chunk);
        CsvReader reader = chunk ? CsvReader(source) : CsvReader(csv);
        CsvRecord r;
        QList<QStringList> got;
        QList<int> gotLines;
        for (;;) {
            reader.skipEmptyLines();
            if (!reader.next(r))
                break;
            got << r.fields();
            gotLines << reader.position(r.start).line;
        }
        QVERIFY2(!reader.failed(), qPrintable(reader.error()));
        QCOMPARE(got, records);
        QCOMPARE(gotLines, lines);
    }
}

// A source that fails (a damaged archive entry, one past its limit) ends the reading with
// its own message, which has no place in the text.
void TestCsvReader::sourceFailure() {
    ChunkSource source(QByteArray("a,b\nc,d\ne,f\n"), 2, 6);
    CsvReader reader(source);
    CsvRecord r;
    QVERIFY(reader.next(r));
    QVERIFY(!reader.next(r));
    QVERIFY(reader.failed());
    QVERIFY(reader.sourceFailed());
    QCOMPARE(reader.error(), u"the source failed"_qs);
}

QTEST_APPLESS_MAIN(TestCsvReader)
#include "test_csvreader.moc"
