// SPDX-License-Identifier: GPL-3.0-or-later
// The strict CSV reader: what it reads from the files real feeds and spreadsheets write,
// and where it says a damaged file goes wrong.
#include <QtTest>

#include "tools/route/csvreader.h"

class TestCsvReader : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void reads_data();
    void reads();
    void refuses_data();
    void refuses();
    void fieldPositions();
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
    CsvReader reader(csv);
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
    CsvReader reader(csv);
    CsvRecord r;
    int records = 0;
    while (reader.next(r))
        ++records;
    QVERIFY(reader.failed());
    QCOMPARE(records, recordsBefore);
    QCOMPARE(reader.errorPosition().line, line);
    QCOMPARE(reader.errorPosition().column, column);
    QVERIFY2(reader.error().contains(needle), qPrintable(reader.error()));
    QVERIFY(!reader.next(r));  // stays failed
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

QTEST_APPLESS_MAIN(TestCsvReader)
#include "test_csvreader.moc"
