// SPDX-License-Identifier: GPL-3.0-or-later
// The route CSV form: parsing, building with its refusals and warnings, and the dump/build
// round trip.
#include <QBuffer>
#include <QtTest>

#include "core/routefile.h"
#include "text/sjis.h"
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
    void builds_data();
    void builds();
    void buildFillsMissingColumns();
    void nulNameCannotBeCsv();
    void roundTrip();
    void englishNames_data();
    void englishNames();
    void englishNameTheProgramRefusesIsSaid();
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
    // A first row that is not the exact header is a stop and gets every check of one.
    QTest::newRow("headerless, bad ticket") << QByteArray("青葉台駅前,abc,170\n") << 1 << u"整理券番号「abc」"_qs;
    QTest::newRow("damaged header") << QByteArray("stop,ticket,1,3\n駅前,1,170\n") << 1 << u"4 列目は「2」"_qs;
    QTest::newRow("header in capitals") << QByteArray("Stop,Ticket,1\n駅前,1,170\n") << 1 << u"1 列目は「stop」"_qs;
    // Spreadsheets' empty rows used to become stops without a name.
    QTest::newRow("empty name") << header() + "駅前,1,170\n,2,170\n" << 3 << u"停留所名が空"_qs;
    QTest::newRow("blank name") << header() + " \t,2,170\n" << 2 << u"停留所名が空"_qs;
    QTest::newRow("only blank rows") << header() + ",,\n , \n" << 3 << u"停留所がありません"_qs;
    // Text in another encoding used to fail as an unencodable U+FFFD in some name.
    QTest::newRow("Shift-JIS") << header() + "駅前,1,170\n\x93\x8C\x8B\x9E,2,170\n" << 3 << u"iconv -f CP932 -t UTF-8"_qs;
    QTest::newRow("UTF-16 with byte-order mark") << QByteArray("\xFF\xFEs\0t\0o\0p\0") << 1 << u"UTF-16"_qs;
    QTest::newRow("UTF-16 without byte-order mark") << QByteArrayLiteral("s\0t\0o\0p\0\n\0") << 1 << u"NUL バイト"_qs;
    QTest::newRow("NUL byte in a name") << header() + QByteArrayLiteral("駅\0前,1,170\n") << 2 << u"NUL バイト"_qs;
    QTest::newRow("overlong UTF-8") << header() + "\xC0\xAF,1\n" << 2 << u"0xC0"_qs;
    QTest::newRow("UTF-8 of a surrogate") << header() + "\xED\xA0\x80,1\n" << 2 << u"0xED"_qs;
    QTest::newRow("UTF-8 cut at the end") << header() + "駅前,1\n\xE9\xA7" << 3 << u"UTF-8 ではありません"_qs;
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

void TestRouteCsv::builds_data() {
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("warnings");  // "line:part of the text", in order

    // A first row without a number in the ticket column was taken for a header and lost.
    QTest::newRow("headerless, empty ticket") << QByteArray("青葉台駅前,,170\n二丁目,2,170\n")
                                              << QStringList{u"青葉台駅前"_qs, u"二丁目"_qs} << QStringList{};
    QTest::newRow("headerless") << QByteArray("駅前,1,170\n") << QStringList{u"駅前"_qs} << QStringList{};
    QTest::newRow("not quite a header is a stop") << QByteArray("stop,1,170\n")
                                                  << QStringList{u"stop"_qs} << QStringList{};
    QTest::newRow("header without value columns") << QByteArray("stop,ticket\n駅前,1\n")
                                                  << QStringList{u"駅前"_qs} << QStringList{};
    QTest::newRow("quoted header") << QByteArray("\"stop\",\"ticket\",\"1\"\n駅前,1,170\n")
                                   << QStringList{u"駅前"_qs} << QStringList{};
    QTest::newRow("spreadsheet's trailing rows") << header() + "駅前,1,170\n,,,\n , \n\n"
                                                 << QStringList{u"駅前"_qs}
                                                 << QStringList{u"3:空の行 3 行を読み飛ばしました（3–5 行目）"_qs};
    QTest::newRow("blank rows between stops and before the header")
        << QByteArray(",,\nstop,ticket,1\na,1\n,\nb,2\n\nc,3\n") << QStringList{"a", "b", "c"}
        << QStringList{u"1:空の行 3 行を読み飛ばしました（1, 4, 6 行目）"_qs};
    QTest::newRow("quoted empty name is a stop") << header() + "\"\",1,170\n\"  \",2\n"
                                                 << QStringList{"", "  "} << QStringList{};
    // The 4-digit cell shows only the last four characters of its text.
    QTest::newRow("fares the cells cannot show")
        << header() + "駅前,1,-1000,9999,-999\n終点,2,0,10000\n" << QStringList{u"駅前"_qs, u"終点"_qs}
        << QStringList{u"2:列 1 の値 -1000 は 4 桁の運賃表示に収まらず「1000」"_qs,
                       u"3:列 2 の値 10000 は 4 桁の運賃表示に収まらず「0000」"_qs};
    QByteArray wide = "stop,ticket\n駅前,1";
    for (int c = 1; c <= 25; ++c)
        wide += c == 24 ? ",32767" : c == 25 ? ",-32768" : ",0";
    QTest::newRow("only columns 1 to 24 are fares") << wide + "\n" << QStringList{u"駅前"_qs}
                                                    << QStringList{u"2:列 24 の値 32767"_qs};
}

void TestRouteCsv::builds() {
    QFETCH(QByteArray, csv);
    QFETCH(QStringList, names);
    QFETCH(QStringList, warnings);
    const RouteBuild b = buildRouteFromCsv(csv);
    QVERIFY2(b.ok(), qPrintable(b.error));
    QStringList read;
    for (const FareRow& r : readBack(b.file))
        read << r.name;
    QCOMPARE(read, names);
    QCOMPARE(b.stops, names.size());
    QStringList got;
    for (const RouteWarning& w : b.warnings)
        got << QStringLiteral("%1:%2").arg(w.line).arg(w.text);
    QCOMPARE(got.size(), warnings.size());
    for (qsizetype k = 0; k < got.size(); ++k)
        QVERIFY2(got[k].startsWith(warnings[k]), qPrintable(got[k]));
    // A CSV without English names makes the fare file alone, as it always did.
    QVERIFY(b.routeFile.isEmpty());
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

// A NUL would end the text where it is printed; the stop is named instead.
void TestRouteCsv::nulNameCannotBeCsv() {
    std::vector<FareRow> rows(3);
    rows[0].name = u"駅前"_qs;
    rows[1].name = u"市民"_qs + QChar(0) + u"会館"_qs;
    rows[2].name = QString(QChar(0));
    const QString problem = routeCsvProblem(rows);
    QVERIFY2(problem.contains(u"停留所 2 の名前「市民\\0会館」の 3 文字目"_qs), qPrintable(problem));
    rows.erase(rows.begin() + 1, rows.end());
    QCOMPARE(routeCsvProblem(rows), QString());
}

void TestRouteCsv::roundTrip() {
    // Empty and blank names must come back as names, not as blank rows or empty-name errors.
    std::vector<FareRecordBytes> records(4);
    records[0].name = sjis::encode(u"駅前, \"北口\""_qs).bytes;
    records[1].name = QByteArray();
    records[2].name = sjis::encode(u"ｺﾐｭﾆﾃｨｾﾝﾀｰ前"_qs).bytes;
    records[3].name = sjis::encode(u" 　"_qs).bytes;
    for (int k = 0; k < 4; ++k) {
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

void TestRouteCsv::englishNames_data() {
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QByteArray>("plain");  // the same route without name_en
    QTest::addColumn<QString>("routeFile");

    const QString file = u"format = \"zelmora-route\"\nversion = 1\n\n[[stop]]\nname = \"駅前\"\nname_en = \"Ekimae\"\n"
                         "\n[[stop]]\nname = \"中町\"\n\n[[stop]]\nname = \"～湯元\"\nname_en = \"Yumoto Onsen\"\n"_qs;
    QTest::newRow("after the ticket") << QByteArray("stop,ticket,name_en,1,2\n駅前,1,Ekimae\n中町,2,,170\n〜湯元,3, Yumoto Onsen ,190,170\n")
                                      << QByteArray("駅前,1\n中町,2,170\n〜湯元,3,190,170\n") << file;
    // Last, and rows that stop short of it have none; the name as the fare file holds it.
    QTest::newRow("last") << QByteArray("stop,ticket,1,2,name_en\n駅前,1,0,0,Ekimae\n中町,2,170\n〜湯元,3,190,170,Yumoto Onsen\n")
                          << QByteArray("駅前,1\n中町,2,170\n〜湯元,3,190,170\n") << file;
    // Quoted like any field, with a comma and a quote in it.
    QTest::newRow("quoted") << QByteArray("stop,ticket,name_en\n駅前,1,\"Ekimae, \"\"North\"\"\"\n")
                            << QByteArray("駅前,1\n")
                            << u"format = \"zelmora-route\"\nversion = 1\n\n[[stop]]\nname = \"駅前\"\n"
                               "name_en = \"Ekimae, \\\"North\\\"\"\n"_qs;
}

// A CSV with a name_en column makes the route file too, its stops the fare file's rows;
// the fare file is the one the CSV without that column makes.
void TestRouteCsv::englishNames() {
    QFETCH(QByteArray, csv);
    QFETCH(QByteArray, plain);
    QFETCH(QString, routeFile);
    const RouteBuild b = buildRouteFromCsv(csv);
    QVERIFY2(b.ok(), qPrintable(b.error));
    const RouteBuild p = buildRouteFromCsv(plain);
    QVERIFY2(p.ok(), qPrintable(p.error));
    QCOMPARE(b.file, p.file);
    QCOMPARE(QString::fromUtf8(b.routeFile), routeFile);
    QVERIFY2(b.warnings.empty(), qPrintable(b.warnings.empty() ? QString() : b.warnings.front().text));
    QVERIFY(readRouteFile(b.routeFile).ok());
}

// An English name past what the route file's reader takes: the files are written, with a
// warning that the program will run the route by hand.
void TestRouteCsv::englishNameTheProgramRefusesIsSaid() {
    const RouteBuild b = buildRouteFromCsv("stop,ticket,name_en\n駅前,1," + QByteArray(300, 'E') + "\n");
    QVERIFY2(b.ok(), qPrintable(b.error));
    QVERIFY(!b.routeFile.isEmpty());
    QCOMPARE(b.warnings.size(), size_t(1));
    QVERIFY2(b.warnings[0].text.startsWith(u"経路ファイルはプログラムで読めません（"_qs), qPrintable(b.warnings[0].text));
}

QTEST_APPLESS_MAIN(TestRouteCsv)
#include "test_routecsv.moc"
