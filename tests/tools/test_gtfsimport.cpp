// SPDX-License-Identifier: GPL-3.0-or-later
// GTFS-JP import on a small synthetic feed of our own (tests/tools/gtfs/feed): the fare
// table row by row against one computed by hand, the announcements in both layouts of
// translations.txt, the choice of trip, zone fare rules, archives, and the refusals with
// the file, line and column they name.
//
// The feed: route 101 (山辺線) runs 山辺車庫 → 中央病院 through zones Z1 to Z4; its first
// stop is for boarding only, 御崎 and the last stop for alighting only. General rules
// charge by zone distance (150, 200, 250, 300 yen; for Z2 → Z4 a dearer 260 rule is listed
// first), route 101 has its own fares Z1 → Z3 (220, cheaper) and Z1 → Z4 (330, dearer).
// Route 102 (市内循環線) has a flat 200 yen rule of its own. The files carry what real feeds
// carry: a byte-order mark, CR LF and LF, columns out of order, extra columns, quoted
// fields with commas, blank trailing lines, a stop id stripped of its leading zeros.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <zip.h>

#include "core/announcements.h"
#include "sound/kana.h"
#include "text/sjis.h"
#include "tools/route/gtfsfeed.h"
#include "tools/route/gtfsimport.h"

namespace {

const QString FeedDir = QStringLiteral(ZELMORA_SOURCE_DIR "/tests/tools/gtfs/feed");
const QString GtfsTranslations = QStringLiteral(ZELMORA_SOURCE_DIR "/tests/tools/gtfs/translations-gtfs.txt");

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Edits of the feed: triples of file, text to find (its first occurrence) and its
// replacement; "<remove>" as the text removes the file, a replacement that starts with
// "<sjis>" is written in Shift-JIS.
bool patch(FeedFiles& feed, const QStringList& edits, QString& problem) {
    for (qsizetype i = 0; i + 2 < edits.size(); i += 3) {
        const QString& file = edits[i];
        if (edits[i + 1] == QLatin1String("<remove>")) {
            feed.files.erase(file);
            continue;
        }
        QByteArray& bytes = feed.files[file];
        const QByteArray from = edits[i + 1].toUtf8();
        const qsizetype at = bytes.indexOf(from);
        if (at < 0) {
            problem = QStringLiteral("%1 holds no \"%2\"").arg(file, edits[i + 1]);
            return false;
        }
        const QString& to = edits[i + 2];
        bytes.replace(at, from.size(),
                      to.startsWith(QLatin1String("<sjis>")) ? sjis::encode(to.mid(6)).bytes : to.toUtf8());
    }
    return true;
}

GtfsChoice choiceOf(const QStringList& args) {
    GtfsChoice c;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--missing-fare-zero"))
            c.missingFareZero = true;
        else if (a == QLatin1String("--trip"))
            c.tripId = args.value(++i);
        else if (a == QLatin1String("--route"))
            c.routeId = args.value(++i);
        else if (a == QLatin1String("--direction"))
            c.direction = args.value(++i);
        else if (a == QLatin1String("--service"))
            c.service = args.value(++i);
    }
    return c;
}

// The fares of a record as far as they go: value columns up to the last non-zero one.
QList<int> faresOf(const FareRecordBytes& r) {
    QList<int> out;
    for (qint16 v : r.values)
        out << v;
    while (!out.isEmpty() && out.back() == 0)
        out.removeLast();
    return out;
}

// A feed of one route through n stops in one zone, 100 yen everywhere; passengers may
// board at the first `boarding` stops only.
FeedFiles generatedFeed(int n, int boarding) {
    FeedFiles f;
    f.source = QStringLiteral("generated");
    QByteArray stops = "stop_id,stop_name,zone_id\n", times = "trip_id,stop_id,stop_sequence,pickup_type\n";
    for (int k = 1; k <= n; ++k) {
        stops += "S" + QByteArray::number(k) + ",停留所" + QByteArray::number(k) + ",Z\n";
        times += "T,S" + QByteArray::number(k) + "," + QByteArray::number(k) + (k <= boarding ? ",0\n" : ",1\n");
    }
    f.files["stops.txt"] = stops;
    f.files["stop_times.txt"] = times;
    f.files["routes.txt"] = "route_id,route_long_name\nR,長い路線\n";
    f.files["trips.txt"] = "route_id,service_id,trip_id\nR,毎日,T\n";
    f.files["fare_attributes.txt"] = "fare_id,price,currency_type\nF,100,JPY\n";
    f.files["fare_rules.txt"] = "fare_id,origin_id,destination_id\nF,Z,Z\n";
    return f;
}

struct ArchiveEntry {
    QString path;
    QByteArray data;
    bool stored = false;  // uncompressed, so a test can damage its bytes
};

// A .zip archive image made with libzip.
QByteArray makeZip(const QString& path, const std::vector<ArchiveEntry>& entries) {
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z)
        return {};
    for (const ArchiveEntry& e : entries) {
        zip_source_t* src = zip_source_buffer(z, e.data.constData(), static_cast<zip_uint64_t>(e.data.size()), 0);
        const zip_int64_t index = zip_file_add(z, e.path.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(src);
            zip_discard(z);
            return {};
        }
        if (e.stored)
            zip_set_file_compression(z, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    if (zip_close(z) != 0) {
        zip_discard(z);
        return {};
    }
    return readAll(path);
}

}  // namespace

class TestGtfsImport : public QObject {
    Q_OBJECT
private:
    FeedFiles m_feed;
    GtfsImport m_route101;

private Q_SLOTS:
    void initTestCase();
    void fareTable_data();
    void fareTable();
    void announcements_data();
    void announcements();
    void awkwardNamesSurviveTheFile();
    void choice_data();
    void choice();
    void fareRules_data();
    void fareRules();
    void refusals_data();
    void refusals();
    void ticketAndStopLimits_data();
    void ticketAndStopLimits();
    void archives_data();
    void archives();
    void list();
};

void TestGtfsImport::initTestCase() {
    m_feed = readFeed(FeedDir, gtfsFileNames());
    QVERIFY2(m_feed.ok(), qPrintable(m_feed.error));
    m_route101 = importGtfsTrip(m_feed, choiceOf({"--trip", "T1-0800"}));
    QVERIFY2(m_route101.ok(), qPrintable(m_route101.error));
}

void TestGtfsImport::fareTable_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("ticket");
    QTest::addColumn<QList<int>>("fares");  // value columns 1.. (the rest 0)

    // Computed by hand from the feed's zones and rules.
    QTest::newRow("1 山辺車庫, boarding only") << 1 << u"山辺車庫"_qs << 1 << QList<int>{};
    QTest::newRow("2 東町, same zone") << 2 << u"東町"_qs << 2 << QList<int>{150};
    QTest::newRow("3 母恋駅前") << 3 << u"母恋駅前"_qs << 3 << QList<int>{200, 200};
    // Alighting only: no ticket here, and the numbers go on after it.
    QTest::newRow("4 御崎, alighting only (id 4 for 0004)") << 4 << u"御崎"_qs << 0 << QList<int>{200, 200, 150};
    // Route 101's own Z1 → Z3 fare (220) over the general 250.
    QTest::newRow("5 鉄原, route fare cheaper") << 5 << u"鉄原"_qs << 4 << QList<int>{220, 220, 200};
    QTest::newRow("6 市民会館") << 6 << u"市民会館"_qs << 5 << QList<int>{220, 220, 200, 150};
    // Route 101's Z1 → Z4 (330) wins over the cheaper general 300; for Z2 → Z4 the cheaper
    // of two general rules (250, not the 260 listed first).
    QTest::newRow("7 中央病院, last stop hands out none") << 7 << u"中央病院"_qs << 0 << QList<int>{330, 330, 250, 200, 200};
}

void TestGtfsImport::fareTable() {
    QFETCH(int, row);
    QFETCH(QString, name);
    QFETCH(int, ticket);
    QFETCH(QList<int>, fares);
    QCOMPARE(m_route101.records.size(), size_t(7));
    const FareRecordBytes& r = m_route101.records[static_cast<size_t>(row - 1)];
    QCOMPARE(sjis::decode(r.name), name);
    QCOMPARE(int(r.ticket), ticket);
    QCOMPARE(faresOf(r), fares);
    // The file written is these records.
    QCOMPARE(m_route101.fareFile, encodeFareFile(m_route101.records));
}

void TestGtfsImport::announcements_data() {
    QTest::addColumn<QString>("translations");  // file put in as translations.txt; empty: the feed's own
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("warnings");

    const QString greeting = u"毎度ご乗車ありがとうございます。このバスは、｜中央病院《ちゅうおうびょういん》｜行き《ゆき》です。"_qs;
    // The blank in ぼこい えきまえ is dropped; 市民会館 has no reading and stays plain.
    QTest::newRow("GTFS-JP layout (trans_id, lang)")
        << QString()
        << QStringList{greeting, u"次は、｜東町《ひがしまち》です。"_qs, u"次は、｜母恋駅前《ぼこいえきまえ》です。"_qs,
                       u"次は、｜御崎《みさき》です。"_qs, u"次は、｜鉄原《テツゲン》です。"_qs, u"次は、市民会館です。"_qs,
                       u"次は、｜中央病院《ちゅうおうびょういん》です。"_qs}
        << QStringList{};
    // By record_id (2 for 0002 as a spreadsheet leaves it) and by field_value; the English
    // row for 0004 is not taken for a reading.
    QTest::newRow("GTFS layout (table_name, record_id, field_value)")
        << GtfsTranslations
        << QStringList{greeting, u"次は、｜東町《ひがしまち》です。"_qs, u"次は、｜母恋駅前《ぼこいえきまえ》です。"_qs,
                       u"次は、｜御崎《みさき》です。"_qs, u"次は、｜鉄原《てつげん》です。"_qs, u"次は、市民会館です。"_qs,
                       u"次は、｜中央病院《ちゅうおうびょういん》です。"_qs}
        << QStringList{};
    QTest::newRow("readings that are not kana left out")
        << QStringLiteral("<inline>trans_id,lang,translation\n東町,ja-Hrkt,Higashi-machi\n御崎,ja-Hrkt,御崎\n")
        << QStringList{u"毎度ご乗車ありがとうございます。このバスは、中央病院｜行き《ゆき》です。"_qs, u"次は、東町です。"_qs,
                       u"次は、母恋駅前です。"_qs, u"次は、御崎です。"_qs, u"次は、鉄原です。"_qs, u"次は、市民会館です。"_qs,
                       u"次は、中央病院です。"_qs}
        << QStringList{u"translations.txt:2:12: 「東町」の読み「Higashi-machi」はかなだけではない"_qs,
                       u"translations.txt:3:12: 「御崎」の読み「御崎」はかなだけではない"_qs};
    QTest::newRow("empty file: no readings") << QStringLiteral("<inline>")
                                             << QStringList{u"毎度ご乗車ありがとうございます。このバスは、中央病院｜行き《ゆき》です。"_qs,
                                                            u"次は、東町です。"_qs, u"次は、母恋駅前です。"_qs, u"次は、御崎です。"_qs,
                                                            u"次は、鉄原です。"_qs, u"次は、市民会館です。"_qs, u"次は、中央病院です。"_qs}
                                             << QStringList{};
    QTest::newRow("neither layout: no readings, a warning")
        << QStringLiteral("<inline>id,language,text\n東町,ja-Hrkt,ひがしまち\n")
        << QStringList{u"毎度ご乗車ありがとうございます。このバスは、中央病院｜行き《ゆき》です。"_qs, u"次は、東町です。"_qs,
                       u"次は、母恋駅前です。"_qs, u"次は、御崎です。"_qs, u"次は、鉄原です。"_qs, u"次は、市民会館です。"_qs,
                       u"次は、中央病院です。"_qs}
        << QStringList{u"translations.txt:1:1: 列が GTFS-JP の形"_qs};
}

void TestGtfsImport::announcements() {
    QFETCH(QString, translations);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, warnings);
    FeedFiles feed = m_feed;
    if (translations.startsWith(QLatin1String("<inline>")))
        feed.files["translations.txt"] = translations.mid(8).toUtf8();
    else if (!translations.isEmpty())
        feed.files["translations.txt"] = readAll(translations);
    const GtfsImport im = importGtfsTrip(feed, choiceOf({"--trip", "T1-0800"}));
    QVERIFY2(im.ok(), qPrintable(im.error));
    QCOMPARE(im.announcements, texts);
    QCOMPARE(im.warnings.size(), warnings.size());
    for (qsizetype k = 0; k < warnings.size(); ++k)
        QVERIFY2(im.warnings[k].startsWith(warnings[k]), qPrintable(im.warnings[k]));

    // The file as the program reads it: Shift-JIS lines ended by CR LF, the greeting without
    // a step (the panel shows the first stop already), every later line stepping the fares.
    QTemporaryDir dir;
    const QString path = dir.filePath("101tp.csv");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(im.announcementFile);
    f.close();
    QCOMPARE(im.announcementFile.count("\r\n"), texts.size());
    QCOMPARE(im.announcementFile.count('\n'), texts.size());
    AnnouncementTable table;
    QVERIFY(loadAnnouncementFile(table, path).ok());
    QCOMPARE(table.Count, qint32(texts.size()));
    for (qint32 i = 1; i <= table.Count; ++i) {
        QCOMPARE(table.Text(i), texts[i - 1]);
        QCOMPARE(int(table.StepFlag(i)), i == 1 ? 0 : 1);
        QCOMPARE(int(table.SoundFlag(i)), 0);
    }
    // Displays show the base only: the stop's name as in the fare file.
    for (qint32 i = 2; i <= table.Count; ++i)
        QCOMPARE(rubyBase(table.Text(i)), u"次は、"_qs + sjis::decode(im.records[size_t(i - 1)].name) + u"です。"_qs);
}

// A name with a comma and a quote must come back whole from the announcement file; a name
// holding ruby marks gets no reading added, and a warning, since the speech may take the
// marks for ruby.
void TestGtfsImport::awkwardNamesSurviveTheFile() {
    FeedFiles feed = m_feed;
    QString problem;
    QVERIFY2(patch(feed, {"stops.txt", "市民会館,", "\"市民会館, \"\"北口\"\"\",", "stops.txt", "東町,", "東町《ひ》,"},
                   problem),
             qPrintable(problem));
    feed.files["translations.txt"] += "東町《ひ》,ja-Hrkt,ひがしまち\r\n";
    const GtfsImport im = importGtfsTrip(feed, choiceOf({"--trip", "T1-0800"}));
    QVERIFY2(im.ok(), qPrintable(im.error));
    QVERIFY2(im.warnings.size() == 1 && im.warnings[0].contains(u"ルビの記号"_qs), qPrintable(im.warnings.join('\n')));
    QTemporaryDir dir;
    const QString path = dir.filePath("1tp.csv");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(im.announcementFile);
    f.close();
    AnnouncementTable table;
    QVERIFY(loadAnnouncementFile(table, path).ok());
    QCOMPARE(table.Text(2), u"次は、東町《ひ》です。"_qs);
    QCOMPARE(table.Text(6), u"次は、市民会館, \"北口\"です。"_qs);
    QCOMPARE(int(table.StepFlag(6)), 1);
    QCOMPARE(announcementLine(u"a,\"b\""_qs, 1, 0), u"\"a,\"\"b\"\"\",1,0\r\n"_qs);
}

void TestGtfsImport::choice_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("trip");
    QTest::addColumn<int>("stops");
    QTest::addColumn<QList<int>>("lastRow");

    QTest::newRow("by trip") << QStringList{"--trip", "T1-0900"} << "T1-0900" << 5 << QList<int>{250, 250, 200, 200};
    // T1-0800 and T1-1700 both have 7 stops: the first in trips.txt is taken.
    QTest::newRow("by route, a tie to the first") << QStringList{"--route", "101"} << "T1-0800" << 7
                                                  << QList<int>{330, 330, 250, 200, 200};
    // Route 101's own fares run Z1 → Z3 and Z1 → Z4 only; backwards the general ones apply.
    QTest::newRow("by route and direction") << QStringList{"--route", "101", "--direction", "1"} << "T1-1700" << 7
                                            << QList<int>{300, 250, 250, 200, 200, 150};
    QTest::newRow("by route and service") << QStringList{"--route", "101", "--service", u"土休日"_qs} << "T1-0900" << 5
                                          << QList<int>{250, 250, 200, 200};
    // T2-a comes first in trips.txt but T2-b has more stops; the route's flat rule wins
    // over the general zone rules (which would give 150 and 200).
    QTest::newRow("by route, the most stops") << QStringList{"--route", "102"} << "T2-b" << 5
                                              << QList<int>{200, 200, 200, 200};
    QTest::newRow("route id as a spreadsheet writes it") << QStringList{"--route", "0101.0"} << "T1-0800" << 7
                                                         << QList<int>{330, 330, 250, 200, 200};
}

void TestGtfsImport::choice() {
    QFETCH(QStringList, args);
    QFETCH(QString, trip);
    QFETCH(int, stops);
    QFETCH(QList<int>, lastRow);
    const GtfsImport im = importGtfsTrip(m_feed, choiceOf(args));
    QVERIFY2(im.ok(), qPrintable(im.error));
    QCOMPARE(im.tripId, trip);
    QCOMPARE(int(im.records.size()), stops);
    QCOMPARE(faresOf(im.records.back()), lastRow);
    QVERIFY2(im.summary.contains(QStringLiteral("便 %1（").arg(trip)), qPrintable(im.summary));
}

void TestGtfsImport::fareRules_data() {
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("row");
    QTest::addColumn<QList<int>>("fares");
    QTest::addColumn<QString>("warning");  // part of the only warning; empty: none

    const QStringList trip{"--trip", "T1-0800"};
    // contains_id: the fare applies when the zones passed are exactly Z1 to Z4, so from
    // 山辺車庫 and 東町 but not from 母恋駅前 (Z2 to Z4).
    QTest::newRow("contains_id by the zones passed")
        << QStringList{"fare_rules.txt", "FLAT,102,,,", "FLAT,102,,,\r\nF150,101,,,Z1\r\nF150,101,,,Z2\r\n"
                                                        "F150,101,,,Z3\r\nF150,101,,,Z4"}
        << trip << 7 << QList<int>{150, 150, 250, 200, 200} << QString();
    // A rule naming the route wins however general it is; among route rules the cheapest.
    QTest::newRow("route rule without zones over general zone rules")
        << QStringList{"fare_rules.txt", "FLAT,102,,,", "FLAT,102,,,\r\nF300,101,,,"} << trip << 7
        << QList<int>{300, 300, 300, 300, 300} << QString();
    QTest::newRow("route rule without zones, a cheaper zone rule of the route")
        << QStringList{"fare_rules.txt", "FLAT,102,,,", "FLAT,102,,,\r\nF300,101,,,"} << trip << 5
        << QList<int>{220, 220, 300} << QString();
    // 0 would leave the cell blank: a free ride is written −1, shown as 0.
    QTest::newRow("free ride written -1") << QStringList{"fare_attributes.txt", "F150,JPY,150", "F150,JPY,0"} << trip
                                          << 6 << QList<int>{220, 220, 200, -1} << QString();
    QTest::newRow("missing fares as 0 when asked")
        << QStringList{"fare_rules.txt", "F200,,Z3,Z4,\r\n", ""} << QStringList{"--trip", "T1-0800", "--missing-fare-zero"}
        << 7 << QList<int>{330, 330, 250} << u"運賃のない組 2 つを 0"_qs;
    // Nobody gets off where drop_off_type is 1: a fare there may well be missing.
    QTest::newRow("no fare needed where nobody alights")
        << QStringList{"fare_rules.txt", "F150,,Z3,Z3,\r\n", "", "stop_times.txt", "0006,60,,,", "0006,60,,0,1"} << trip
        << 6 << QList<int>{220, 220, 200} << u"降車できない停留所"_qs;
    // Rules naming zones that no stop has never apply: they were taken without a word.
    QTest::newRow("zones no stop has")
        << QStringList{"fare_rules.txt", "F150,,Z1,Z1,", "F150,,Z1,Z1,\r\nF300,,Z9,Z1,\r\nF300,,Z1,,Z7"} << trip << 6
        << QList<int>{220, 220, 200, 150} << u"fare_rules.txt: どの停留所にもない zone_id を運賃規則が挙げています（fare_rules.txt:4:7 の Z9、fare_rules.txt:5:11 の Z7）"_qs;
}

void TestGtfsImport::fareRules() {
    QFETCH(QStringList, edits);
    QFETCH(QStringList, args);
    QFETCH(int, row);
    QFETCH(QList<int>, fares);
    QFETCH(QString, warning);
    FeedFiles feed = m_feed;
    QString problem;
    QVERIFY2(patch(feed, edits, problem), qPrintable(problem));
    const GtfsImport im = importGtfsTrip(feed, choiceOf(args));
    QVERIFY2(im.ok(), qPrintable(im.error));
    QCOMPARE(faresOf(im.records[static_cast<size_t>(row - 1)]), fares);
    if (warning.isEmpty())
        QVERIFY2(im.warnings.isEmpty(), qPrintable(im.warnings.join('\n')));
    else
        QVERIFY2(im.warnings.size() == 1 && im.warnings[0].contains(warning), qPrintable(im.warnings.join('\n')));
}

void TestGtfsImport::refusals_data() {
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");  // the start of the error

    const QStringList trip{"--trip", "T1-0800"};
    QTest::newRow("pair without a fare names both stops")
        << QStringList{"fare_rules.txt", "F200,,Z3,Z4,\r\n", ""} << trip
        << u"fare_rules.txt: 運賃がありません：「鉄原」（stop_id 0005、zone_id Z3）から「中央病院」（stop_id 0007、zone_id Z4）まで"_qs;
    QTest::newRow("price not whole yen") << QStringList{"fare_attributes.txt", "F200,JPY,200.0", "F200,JPY,200.5"}
                                         << trip << u"fare_attributes.txt:3:10: fare_id F200 の price 200.5 は円の整数ではありません"_qs;
    QTest::newRow("price above 32767") << QStringList{"fare_attributes.txt", "F330,JPY,330", "F330,JPY,32768"} << trip
                                       << u"fare_attributes.txt:8:10: fare_id F330 の price 32768 は 0～32767 円の外です"_qs;
    QTest::newRow("price below 0") << QStringList{"fare_attributes.txt", "F150,JPY,150", "F150,JPY,-150"} << trip
                                   << u"fare_attributes.txt:2:10: fare_id F150 の price -150 は 0～32767 円の外です"_qs;
    QTest::newRow("price not a number") << QStringList{"fare_attributes.txt", "F250,JPY,250", "F250,JPY,250円"} << trip
                                        << u"fare_attributes.txt:4:10: fare_id F250 の price「250円」は数ではありません"_qs;
    QTest::newRow("currency not yen") << QStringList{"fare_attributes.txt", "F150,JPY", "F150,USD"} << trip
                                      << u"fare_attributes.txt:2:6: fare_id F150 の通貨 USD は円（JPY）ではありません"_qs;
    QTest::newRow("rule of an unknown fare") << QStringList{"fare_rules.txt", "F220,101", "F999,101"} << trip
                                             << u"fare_rules.txt:19:1: fare_id F999 は fare_attributes.txt にありません"_qs;
    QTest::newRow("unknown stop in the trip") << QStringList{"stop_times.txt", "0005,50", "0055,50"} << trip
                                              << u"stop_times.txt:6:27: stop_id 0055 は stops.txt にありません"_qs;
    QTest::newRow("stop_sequence twice") << QStringList{"stop_times.txt", "0006,60", "0006,50"} << trip
                                         << u"stop_times.txt:7:32: stop_sequence 50 がこの便の中で 2 回あります（stop_times.txt:6:32 にも）"_qs;
    QTest::newRow("stop_sequence not a number") << QStringList{"stop_times.txt", "0002,20", u"0002,二十"_qs} << trip
                                                << u"stop_times.txt:4:32: stop_sequence「二十」は 0 以上の整数ではありません"_qs;
    QTest::newRow("pickup_type out of range") << QStringList{"stop_times.txt", "4,40,,1,", "4,40,,7,"} << trip
                                              << u"stop_times.txt:5:33: pickup_type「7」は 0～3 ではありません"_qs;
    QTest::newRow("required column missing") << QStringList{"stops.txt", "stop_name,", "name,"} << trip
                                             << u"stops.txt:1:1: 見出し行に列 stop_name がありません"_qs;
    QTest::newRow("column named twice") << QStringList{"stops.txt", "stop_desc", "stop_lat"} << trip
                                        << u"stops.txt:1:45: 見出し stop_lat が 2 回あります"_qs;
    QTest::newRow("record with fewer fields") << QStringList{"stops.txt", "東町,0002,35.10102,139.20103,Z1,,", "東町,0002"}
                                              << trip << u"stops.txt:3:8: 項目が 2 個しかありません（見出しは 7 個）"_qs;
    QTest::newRow("record with more fields") << QStringList{"routes.txt", u"市内循環線,3"_qs, u"市内循環線,3,x"_qs} << trip
                                             << u"routes.txt:3:17: 項目が見出し（5 個）より多くあります"_qs;
    QTest::newRow("stray quote") << QStringList{"stops.txt", "母恋駅前", "母恋\"駅前"} << trip
                                 << u"stops.txt:4:3: 引用符 \" がフィールドの途中にあります"_qs;
    QTest::newRow("Shift-JIS file") << QStringList{"trips.txt", u"中央病院,0"_qs, u"<sjis>中央病院,0"_qs} << trip
                                    << u"trips.txt:2:16: UTF-8 ではありません（バイト 0x92）"_qs;
    QTest::newRow("name Shift-JIS cannot hold") << QStringList{"stops.txt", "市民会館,", "市民会館🚌,"} << trip
                                                << u"stops.txt:7:1: 停留所名「市民会館🚌」の文字「🚌」(U+1F68C) は Shift-JIS で表せません"_qs;
    QTest::newRow("empty stop name") << QStringList{"stops.txt", "鉄原,", ","} << trip
                                     << u"stops.txt:6:1: stop_id 0005 の停留所名が空です"_qs;
    QTest::newRow("stop_id twice") << QStringList{"stops.txt", "東町,0002", "東町,0001"} << trip
                                   << u"stops.txt:3:4: stop_id 0001 が 2 回あります"_qs;
    QTest::newRow("unknown trip") << QStringList{} << QStringList{"--trip", "T9"} << u"trips.txt: trip_id T9 がありません"_qs;
    QTest::newRow("unknown route") << QStringList{} << QStringList{"--route", "103"}
                                   << u"routes.txt: route_id 103 がありません"_qs;
    QTest::newRow("route without trips") << QStringList{"routes.txt", u"市内循環線,3\r\n"_qs, u"市内循環線,3\r\n103,A1,,新線,3\r\n"_qs}
                                         << QStringList{"--route", "103"} << u"trips.txt: route_id 103 の便がありません"_qs;
    QTest::newRow("no trip in that direction") << QStringList{} << QStringList{"--route", "101", "--direction", "2"}
                                               << u"trips.txt: route_id 101 に direction 2、"_qs;
    QTest::newRow("trip of one stop") << QStringList{"trips.txt", "T2-b,", "T2-c,", "stop_times.txt", "T2-b,11:00", "T2-c,11:00",
                                                     "stop_times.txt", "T2-b,11:04", "T2-d,11:04"}
                                      << QStringList{"--trip", "T2-c"}
                                      << u"stop_times.txt: 便 T2-c の停留所が 1 つしかありません"_qs;
    QTest::newRow("file missing") << QStringList{"fare_rules.txt", "<remove>", ""} << trip
                                  << u"%1: fare_rules.txt がありません"_qs.arg(FeedDir);
    QTest::newRow("empty file") << QStringList{"routes.txt", "<remove>", "", "routes.txt", "", ""} << trip
                                << u"routes.txt:1:1: 空のファイルです"_qs;
}

void TestGtfsImport::refusals() {
    QFETCH(QStringList, edits);
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    FeedFiles feed = m_feed;
    QString problem;
    QVERIFY2(patch(feed, edits, problem), qPrintable(problem));
    const GtfsImport im = importGtfsTrip(feed, choiceOf(args));
    QVERIFY(!im.ok());
    QVERIFY2(im.error.startsWith(message), qPrintable(im.error));
    QVERIFY(im.fareFile.isEmpty());
    QVERIFY(im.announcementFile.isEmpty());
}

void TestGtfsImport::ticketAndStopLimits_data() {
    QTest::addColumn<int>("stops");
    QTest::addColumn<int>("boarding");
    QTest::addColumn<QString>("outcome");  // "ok", or part of the warning ("warn:") or error
    QTest::addColumn<QString>("shownBy");  // the end of the warning: the layouts that show every ticket

    const QString pages = u"24枠・ページ切替 (pages)"_qs;
    QTest::newRow("24 tickets") << 25 << 24 << "ok" << QString();
    // Past the 24 cells the fares stay in the file, and the tool says so and names the
    // layouts that show them.
    QTest::newRow("25 tickets") << 26 << 25 << u"warn:整理券が 25 枚あります"_qs
                                << pages + u"、30枠 (cells30)、36枠 (cells36)、48枠 (cells48)"_qs;
    QTest::newRow("31 tickets") << 32 << 31 << u"warn:整理券が 31 枚あります"_qs
                                << u"の配置: "_qs + pages + u"、36枠 (cells36)、48枠 (cells48)"_qs;
    QTest::newRow("48 tickets") << 49 << 48 << u"warn:整理券が 48 枚あります"_qs << pages + u"、48枠 (cells48)"_qs;
    QTest::newRow("49 tickets") << 50 << 49 << u"warn:整理券が 49 枚あります"_qs << u"の配置: "_qs + pages;
    QTest::newRow("150 tickets") << 151 << 150 << u"warn:整理券が 150 枚あります"_qs << u"の配置: "_qs + pages;
    QTest::newRow("151 tickets") << 152 << 151 << u"整理券が 151 枚になります（運賃データは 150 枚まで）"_qs << QString();
    QTest::newRow("301 stops") << 301 << 1 << "ok" << QString();
    QTest::newRow("302 stops") << 302 << 1 << u"停留所が 301 を超えます"_qs << QString();
}

void TestGtfsImport::ticketAndStopLimits() {
    QFETCH(int, stops);
    QFETCH(int, boarding);
    QFETCH(QString, outcome);
    QFETCH(QString, shownBy);
    const GtfsImport im = importGtfsTrip(generatedFeed(stops, boarding), choiceOf({"--route", "R"}));
    if (outcome == QLatin1String("ok") || outcome.startsWith(QLatin1String("warn:"))) {
        QVERIFY2(im.ok(), qPrintable(im.error));
        QCOMPARE(int(im.records.size()), stops);
        const int tickets = std::min(boarding, stops - 1);
        QCOMPARE(faresOf(im.records.back()), QList<int>(tickets, 100));
        QCOMPARE(int(im.records[size_t(tickets - 1)].ticket), tickets);
        if (outcome == QLatin1String("ok"))
            QVERIFY2(im.warnings.isEmpty(), qPrintable(im.warnings.join('\n')));
        else
            QVERIFY2(im.warnings.size() == 1 && im.warnings[0].contains(outcome.mid(5)) && im.warnings[0].endsWith(shownBy),
                     qPrintable(im.warnings.join('\n')));
    } else {
        QVERIFY(!im.ok());
        QVERIFY2(im.error.contains(outcome), qPrintable(im.error));
    }
}

void TestGtfsImport::archives_data() {
    QTest::addColumn<QString>("layout");  // "top", "folder", "two feeds", "no stops", "damaged", "junk"
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<QString>("error");   // part of it; empty: reads as the folder does

    QTest::newRow("files at the top") << "top" << MaxFeedFileBytes << QString();
    // As operators' archives come: one folder, names in capitals, a Mac's __MACOSX folder.
    QTest::newRow("inside a folder, names in capitals") << "folder" << MaxFeedFileBytes << QString();
    QTest::newRow("two feeds in one archive") << "two feeds" << MaxFeedFileBytes << u"複数のフォルダー"_qs;
    QTest::newRow("no stops.txt") << "no stops" << MaxFeedFileBytes << u"stops.txt がありません"_qs;
    // One name twice in one folder was told as stops.txt in several folders, "（/, /）".
    QTest::newRow("stops.txt twice in one folder") << "stops twice" << MaxFeedFileBytes
                                                   << u"stops.txt が同じフォルダー（/）に 2 つ以上あります"_qs;
    QTest::newRow("fare_rules.txt twice in one folder") << "fares twice" << MaxFeedFileBytes
                                                        << u"fare_rules.txt が同じフォルダー（/）に 2 つ以上あります"_qs;
    QTest::newRow("entry damaged (CRC)") << "damaged" << MaxFeedFileBytes << u"stop_times.txt が壊れています"_qs;
    QTest::newRow("not an archive") << "junk" << MaxFeedFileBytes << u"zip として読めません"_qs;
    // The limit holds whatever the archive declares (a "zip bomb" declares little).
    QTest::newRow("entry beyond the size limit") << "top" << qint64(1000) << u"stop_times.txt が大きすぎます"_qs;
}

void TestGtfsImport::archives() {
    QFETCH(QString, layout);
    QFETCH(qint64, limit);
    QFETCH(QString, error);
    QTemporaryDir dir;
    std::vector<ArchiveEntry> entries;
    const QStringList names = QDir(FeedDir).entryList(QDir::Files);
    for (const QString& n : names) {
        const QByteArray data = readAll(FeedDir + QLatin1Char('/') + n);
        if (layout == QLatin1String("folder"))
            entries.push_back({QStringLiteral("zelmora-gtfs/") + n.toUpper(), data});
        else if (layout == QLatin1String("two feeds"))
            entries.push_back({QStringLiteral("a/") + n, data}), entries.push_back({QStringLiteral("b/") + n, data});
        else if (layout == QLatin1String("no stops") && n == QLatin1String("stops.txt"))
            continue;
        else if ((layout == QLatin1String("stops twice") && n == QLatin1String("stops.txt")) ||
                 (layout == QLatin1String("fares twice") && n == QLatin1String("fare_rules.txt")))
            // The second gets its name below: an archive writer refuses a name twice.
            entries.push_back({n, data}), entries.push_back({QString(n).replace(4, 1, u'#'), data});
        else
            entries.push_back({n, data, layout == QLatin1String("damaged")});
    }
    if (layout == QLatin1String("folder"))
        entries.push_back({QStringLiteral("__MACOSX/zelmora-gtfs/._STOPS.TXT"), QByteArray("\0\x05\x16\x07", 4)});
    QByteArray archive = makeZip(dir.filePath("feed.zip"), entries);
    QVERIFY(!archive.isEmpty());
    if (layout == QLatin1String("damaged")) {
        const qsizetype at = archive.indexOf("T1-0800,08:12");
        QVERIFY(at > 0);
        archive[at + 9] = '9';
    } else if (layout.endsWith(QLatin1String(" twice"))) {
        const QByteArray name = layout.startsWith(u's') ? "stops.txt" : "fare_rules.txt";
        archive.replace(QByteArray(name).replace(4, 1, "#"), name);
    } else if (layout == QLatin1String("junk")) {
        archive = QByteArray("PK\x03\x04 this is no archive", 24);
    }
    // Read from the file, as the tool does; a name in capitals is still an archive.
    const QString path = dir.filePath("Feed.ZIP");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(archive);
    f.close();
    // The entry limit alone: the archive itself is larger than a small limit.
    const FeedFiles feed = limit == MaxFeedFileBytes ? readFeed(path, gtfsFileNames())
                                                     : readFeedArchive(archive, path, gtfsFileNames(), limit);
    if (!error.isEmpty()) {
        QVERIFY(!feed.ok());
        QVERIFY2(feed.error.startsWith(path + u": "_qs) && feed.error.contains(error), qPrintable(feed.error));
        return;
    }
    QVERIFY2(feed.ok(), qPrintable(feed.error));
    const GtfsImport im = importGtfsTrip(feed, choiceOf({"--trip", "T1-0800"}));
    QVERIFY2(im.ok(), qPrintable(im.error));
    QCOMPARE(im.fareFile, m_route101.fareFile);
    QCOMPARE(im.announcementFile, m_route101.announcementFile);
}

void TestGtfsImport::list() {
    QString error;
    const QString text = listGtfsFeed(m_feed, error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(text, u"路線 101: 山辺線 / 山辺車庫～中央病院（東町, 御崎経由）\n"
                   "  便 T1-0800: 停留所 7、direction_id 0、service_id 平日、trip_headsign 中央病院\n"
                   "  便 T1-0900: 停留所 5、direction_id 0、service_id 土休日、trip_headsign 中央病院行\n"
                   "  便 T1-1700: 停留所 7、direction_id 1、service_id 平日、trip_headsign 山辺車庫\n"
                   "路線 102: 市内循環線\n"
                   "  便 T2-a: 停留所 4、direction_id 0、service_id 平日、trip_headsign 市内循環\n"
                   "  便 T2-b: 停留所 5、direction_id 0、service_id 平日、trip_headsign 市内循環\n"_qs);
}

QTEST_GUILESS_MAIN(TestGtfsImport)
#include "test_gtfsimport.moc"
