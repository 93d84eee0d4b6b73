// The route CSV form: parsing, building with its refusals, and the dump/build round trip.
#include <QBuffer>
#include <QtTest>

#include "hostlib/sjis.h"
#include "tools/route/routecsv.h"

namespace {

QByteArray header() { return "stop,ticket,1,2,3\n"; }

std::vector<FareRow> readBack(const QByteArray& file) {
    QByteArray copy = file;
    QBuffer buf(&copy);
    buf.open(QIODevice::ReadOnly);
    std::vector<FareRow> rows;
    const FareLoadResult r = readFareStream(buf, 0, rows);
    if (!r.ok())
        qWarning() << r.message;
    return rows;
}

}  // namespace

class TestRouteCsv : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parse_data();
    void parse();
    void refuses_data();
    void refuses();
    void buildFillsMissingColumns();
    void roundTrip();
};

void TestRouteCsv::parse_data() {
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QList<QStringList>>("records");
    QTest::addColumn<QList<int>>("lines");

    QTest::newRow("plain") << QByteArray("a,1\nb,2\n") << QList<QStringList>{{"a", "1"}, {"b", "2"}} << QList<int>{1, 2};
    QTest::newRow("crlf and no final newline") << QByteArray("a,1\r\nb,2")
                                               << QList<QStringList>{{"a", "1"}, {"b", "2"}} << QList<int>{1, 2};
    QTest::newRow("quoted comma and quote") << QByteArray("\"a,\"\"b\"\"\",1\n")
                                            << QList<QStringList>{{"a,\"b\"", "1"}} << QList<int>{1};
    // A quoted line break belongs to the field; the next record's line number moves on.
    QTest::newRow("quoted newline") << QByteArray("\"a\nb\",1\nc,2\n")
                                    << QList<QStringList>{{"a\nb", "1"}, {"c", "2"}} << QList<int>{1, 3};
    QTest::newRow("blank lines skipped") << QByteArray("a,1\n\n\nb,2\n")
                                         << QList<QStringList>{{"a", "1"}, {"b", "2"}} << QList<int>{1, 4};
    QTest::newRow("bom") << QByteArray("\xEF\xBB\xBF" "a,1\n") << QList<QStringList>{{"a", "1"}} << QList<int>{1};
    QTest::newRow("empty name field") << QByteArray(",1\n") << QList<QStringList>{{"", "1"}} << QList<int>{1};
}

void TestRouteCsv::parse() {
    QFETCH(QByteArray, csv);
    QFETCH(QList<QStringList>, records);
    QFETCH(QList<int>, lines);
    const CsvRecords r = parseCsv(csv);
    QVERIFY(r.error.isEmpty());
    QCOMPARE(QList<QStringList>(r.records.begin(), r.records.end()), records);
    QCOMPARE(QList<int>(r.lineOf.begin(), r.lineOf.end()), lines);
}

void TestRouteCsv::refuses_data() {
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("needle");

    QTest::newRow("no stops") << header() << 1 << u"停留所がありません"_qs;
    QTest::newRow("empty file") << QByteArray() << 1 << u"停留所がありません"_qs;
    QTest::newRow("no header row") << QByteArray("駅前,1,170\n") << 1 << u"見出し行"_qs;
    QTest::newRow("unencodable name") << header() + "駅前,1,170\n🚌停留所,2,170\n" << 3 << u"U+1F68C"_qs;
    QTest::newRow("value too large") << header() + "駅前,1,32768\n" << 2 << u"列 1"_qs;
    QTest::newRow("value too small") << header() + "駅前,1,0,-32769\n" << 2 << u"列 2"_qs;
    QTest::newRow("value not a number") << header() + "駅前,1,abc\n" << 2 << u"abc"_qs;
    QTest::newRow("ticket too large") << header() + "駅前,40000\n" << 2 << u"整理券番号"_qs;
    QTest::newRow("unterminated quote") << header() + "\"駅前,1\n" << 2 << u"引用符"_qs;
    QByteArray many = header();
    for (int k = 1; k <= 302; ++k)
        many += "s," + QByteArray::number(k) + "\n";
    QTest::newRow("302 stops") << many << 303 << u"多すぎます"_qs;
    QTest::newRow("name longer than 65535 bytes") << header() + QByteArray(65536, 'x') + ",1\n" << 2 << u"長すぎます"_qs;
}

void TestRouteCsv::refuses() {
    QFETCH(QByteArray, csv);
    QFETCH(int, line);
    QFETCH(QString, needle);
    const RouteBuild b = buildRouteFromCsv(csv);
    QVERIFY(!b.ok());
    QVERIFY(b.file.isEmpty());
    QCOMPARE(b.errorLine, line);
    QVERIFY2(b.error.contains(needle), qPrintable(b.error));
}

void TestRouteCsv::buildFillsMissingColumns() {
    const RouteBuild b = buildRouteFromCsv(header() + "〜湯元,3,170,-1\n終点,4,180, 190 ,200\n");
    QVERIFY2(b.ok(), qPrintable(b.error));
    QCOMPARE(b.stops, 2);
    const std::vector<FareRow> rows = readBack(b.file);
    QCOMPARE(rows.size(), size_t(2));
    QCOMPARE(rows[0].name, u"～湯元"_qs);  // the wave dash is stored as CP932's tilde
    QCOMPARE(rows[0].ticket, qint16(3));
    QCOMPARE(rows[0].values[1], qint16(-1));
    QCOMPARE(rows[0].values[2], qint16(0));
    QCOMPARE(rows[1].values[1], qint16(190));
    QCOMPARE(rows[1].values[149], qint16(0));
}

void TestRouteCsv::roundTrip() {
    std::vector<FareRecordBytes> records(3);
    records[0].name = sjis::encode(u"駅前, \"北口\""_qs).bytes;
    records[1].name = QByteArray();
    records[2].name = sjis::encode(u"ｺﾐｭﾆﾃｨｾﾝﾀｰ前"_qs).bytes;
    for (int k = 0; k < 3; ++k) {
        records[k].ticket = static_cast<qint16>(k - 1);
        for (int c = 0; c < FareValueColumns; ++c)
            records[k].values[c] = static_cast<qint16>((k + 1) * (c - 75) * 400);
    }
    const QByteArray original = encodeFareFile(records);
    const QString csv = routeToCsv(readBack(original), FareValueColumns);
    const RouteBuild b = buildRouteFromCsv(csv.toUtf8());
    QVERIFY2(b.ok(), qPrintable(b.error));
    QCOMPARE(b.file, original);
}

QTEST_APPLESS_MAIN(TestRouteCsv)
#include "test_routecsv.moc"
