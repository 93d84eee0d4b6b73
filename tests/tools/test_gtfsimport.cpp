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
    qint64 declared = -1;  // for handMadeZip: the size it says it has
};

quint32 crc32Of(const QByteArray& data) {
    quint32 crc = 0xFFFFFFFFu;
    for (char c : data) {
        crc ^= static_cast<unsigned char>(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void put16(QByteArray& b, quint32 v) { b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); }
void put32(QByteArray& b, quint32 v) { put16(b, v & 0xFFFF), put16(b, v >> 16); }
void put64(QByteArray& b, quint64 v) { put32(b, quint32(v)), put32(b, quint32(v >> 32)); }

// A .zip archive written byte by byte: every entry stored, each declaring the size it is
// given; one over 4 GiB declares it in a ZIP64 extra field, as a hostile archive may.
QByteArray handMadeZip(const std::vector<ArchiveEntry>& entries) {
    QByteArray body, directory;
    for (const ArchiveEntry& e : entries) {
        const QByteArray name = e.path.toUtf8();
        const quint64 declared = quint64(e.declared < 0 ? e.data.size() : e.declared);
        const bool zip64 = declared >= 0xFFFFFFFFu;
        QByteArray extra;
        if (zip64) {
            put16(extra, 0x0001), put16(extra, 8);
            put64(extra, declared);
        }
        const quint32 offset = quint32(body.size());
        const auto common = [&](QByteArray& b) {
            put16(b, zip64 ? 45 : 20), put16(b, 0x0800), put16(b, 0), put16(b, 0), put16(b, 0x21);
            put32(b, crc32Of(e.data)), put32(b, quint32(e.data.size())), put32(b, zip64 ? 0xFFFFFFFFu : quint32(declared));
            put16(b, quint32(name.size())), put16(b, quint32(extra.size()));
        };
        put32(body, 0x04034b50);
        common(body);
        body += name + extra + e.data;
        put32(directory, 0x02014b50);
        put16(directory, zip64 ? 45 : 20);
        common(directory);
        put16(directory, 0), put16(directory, 0), put16(directory, 0), put32(directory, 0), put32(directory, offset);
        directory += name + extra;
    }
    QByteArray end;
    put32(end, 0x06054b50), put16(end, 0), put16(end, 0);
    put16(end, quint32(entries.size())), put16(end, quint32(entries.size()));
    put32(end, quint32(directory.size())), put32(end, quint32(body.size())), put16(end, 0);
    return body + directory + end;
}

// Makes an entry of a libzip archive declare another uncompressed size, in its local
// header and in the central directory, as an archive that lies about its contents does.
bool declareSize(QByteArray& zip, const QString& path, quint32 size) {
    const QByteArray name = path.toUtf8();
    int patched = 0;
    for (const auto& [signature, sizeAt, nameAt] : {std::tuple{QByteArray("PK\x03\x04"), 22, 30},
                                                     std::tuple{QByteArray("PK\x01\x02"), 24, 46}}) {
        for (qsizetype at = zip.indexOf(signature); at >= 0; at = zip.indexOf(signature, at + 1)) {
            if (zip.mid(at + nameAt, name.size()) != name)
                continue;
            QByteArray field;
            put32(field, size);
            zip.replace(at + sizeAt, 4, field);
            ++patched;
        }
    }
    return patched == 2;
}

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
    void routeFile();
    void routeFileTimes_data();
    void routeFileTimes();
    void routeFileEnglish_data();
    void routeFileEnglish();
    void blankRowsKeepNothing();
    void routeFileTheProgramRefusesIsSaid();
};

void TestGtfsImport::initTestCase() {
    // The feed held in memory, so that the tests can edit it; read from its folder, it is
    // the same (archives()).
    m_feed.source = FeedDir;
    for (const QString& n : gtfsFileNames())
        if (QFile::exists(FeedDir + QLatin1Char('/') + n))
            m_feed.files[n] = readAll(FeedDir + QLatin1Char('/') + n);
    QCOMPARE(m_feed.files.size(), size_t(7));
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
    // A field over 64 KiB is refused where it starts, before it is held.
    QTest::newRow("field over 64 KiB") << QStringList{"stops.txt", "市民会館,", QString(70000, u'x') + u","_qs} << trip
                                       << u"stops.txt:7:1: フィールドが大きすぎます（64 KiB まで）"_qs;
    QTest::newRow("quoted field over 64 KiB")
        << QStringList{"stop_times.txt", "T1-0900,09:12:00", u"\""_qs + QString(40000, u'あ') + u"\",09:12:00"_qs} << trip
        << u"stop_times.txt:9:1: フィールドが大きすぎます（64 KiB まで）"_qs;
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
    QTest::addColumn<qint64>("limit");  // of each file; negative: of all files together
    QTest::addColumn<QString>("error");   // part of it; empty: reads as the folder does

    QTest::newRow("files at the top") << "top" << MaxFeedFileBytes << QString();
    QTest::newRow("the folder itself") << "folder on disk" << MaxFeedFileBytes << QString();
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
    // Refused at once by the size it declares, before any of it is inflated.
    QTest::newRow("entry beyond the size limit") << "top" << qint64(1000) << u"stop_times.txt が大きすぎます（1000 バイト まで）"_qs;
    QTest::newRow("ZIP64 entry declaring 9,999,212,365 bytes") << "zip64 huge" << MaxFeedFileBytes
                                                               << u"stop_times.txt が大きすぎます（512 MB まで）"_qs;
    // An entry that declares 100 bytes and inflates to more is cut off at the limit.
    QTest::newRow("entry larger than it declares") << "lies" << qint64(1000) << u"stop_times.txt が大きすぎます（1000 バイト まで）"_qs;
    // All files together: by what they declare at once, by what they hold when they lie.
    QTest::newRow("feed beyond the total limit") << "top" << -qint64(2000) << u"合計で大きすぎます（フィード全体で 2000 バイト まで）"_qs;
    QTest::newRow("feed beyond the total limit, entries that lie") << "lies" << -qint64(2000)
                                                                   << u"合計で大きすぎます（フィード全体で 2000 バイト まで）"_qs;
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
    if (layout == QLatin1String("zip64 huge")) {
        for (ArchiveEntry& e : entries)
            e.declared = e.path == QLatin1String("stop_times.txt") ? 9999212365LL : e.data.size();
    }
    if (layout == QLatin1String("folder"))
        entries.push_back({QStringLiteral("__MACOSX/zelmora-gtfs/._STOPS.TXT"), QByteArray("\0\x05\x16\x07", 4)});
    QByteArray archive = layout == QLatin1String("zip64 huge") ? handMadeZip(entries) : makeZip(dir.filePath("feed.zip"), entries);
    QVERIFY(!archive.isEmpty());
    if (layout == QLatin1String("lies"))
        for (const ArchiveEntry& e : entries)
            QVERIFY(declareSize(archive, e.path, 100));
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
    if (layout == QLatin1String("folder on disk")) {
        const GtfsImport im = importGtfsTrip(readFeed(FeedDir, gtfsFileNames()), choiceOf({"--trip", "T1-0800"}));
        QVERIFY2(im.ok(), qPrintable(im.error));
        QCOMPARE(im.fareFile, m_route101.fareFile);
        QCOMPARE(im.announcementFile, m_route101.announcementFile);
        QCOMPARE(im.routeFile, m_route101.routeFile);
        return;
    }
    // Small limits alone: the archive itself is larger than a small limit.
    FeedLimits limits;
    if (limit < 0)
        limits.totalBytes = -limit;
    else
        limits.fileBytes = limit;
    const FeedFiles feed = limit == MaxFeedFileBytes ? readFeed(path, gtfsFileNames())
                                                     : readFeedArchive(archive, path, gtfsFileNames(), limits);
    // Faults in the entries' contents show when the import reads them.
    const GtfsImport im = feed.ok() ? importGtfsTrip(feed, choiceOf({"--trip", "T1-0800"})) : GtfsImport{};
    const QString got = feed.ok() ? im.error : feed.error;
    if (!error.isEmpty()) {
        QVERIFY2(got.startsWith(path + u": "_qs) && got.contains(error), qPrintable(got));
        QVERIFY(im.fareFile.isEmpty() && im.routeFile.isEmpty());
        return;
    }
    QVERIFY2(got.isEmpty(), qPrintable(got));
    QCOMPARE(im.fareFile, m_route101.fareFile);
    QCOMPARE(im.announcementFile, m_route101.announcementFile);
    QCOMPARE(im.routeFile, m_route101.routeFile);
}

void TestGtfsImport::list() {
    QString error;
    const QString text = listGtfsFeed(m_feed, error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(text, u"路線 101: 山辺線 / 山辺車庫～中央病院（東町, 御崎経由）\n"
                   "  便 T1-0800: 停留所 7、出発 08:00:00、direction_id 0、service_id 平日、trip_headsign 中央病院\n"
                   "  便 T1-0900: 停留所 5、出発 09:12:00、direction_id 0、service_id 土休日、trip_headsign 中央病院行\n"
                   "  便 T1-1700: 停留所 7、出発 17:00:00、direction_id 1、service_id 平日、trip_headsign 山辺車庫\n"
                   "  便 T1-2330: 停留所 7、出発 23:30:00、direction_id 0、service_id 平日、trip_headsign 中央病院\n"
                   "路線 102: 市内循環線\n"
                   "  便 T2-a: 停留所 4、出発 10:00:00、direction_id 0、service_id 平日、trip_headsign 市内循環\n"
                   "  便 T2-b: 停留所 5、出発 11:00:00、direction_id 0、service_id 平日、trip_headsign 市内循環\n"_qs);
    // A trip run by frequencies.txt has no timetable; records out of order give the first
    // stop's departure all the same.
    FeedFiles feed = m_feed;
    feed.files["frequencies.txt"] = "trip_id,start_time,end_time,headway_secs\nT2-a,10:00:00,18:00:00,1200\n";
    QString problem;
    QVERIFY2(patch(feed, {"stop_times.txt", "T1-0900,09:12:00,09:12:00,0003,1,", "T1-0900,09:12:00,09:12:00,0003,6,"},
                   problem),
             qPrintable(problem));
    const QString other = listGtfsFeed(feed, error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY2(other.contains(u"便 T2-a: 停留所 4、出発 -、"_qs), qPrintable(other));
    QVERIFY2(other.contains(u"便 T1-0900: 停留所 5、出発 09:16:00、"_qs), qPrintable(other));
}

// The route file of the sample trip, whole: the route's short name, the headsign and its
// English name, the ids, and for every stop its reading, English name, stop_id as stops.txt
// has it (0004 where stop_times.txt says 4) and its times.
void TestGtfsImport::routeFile() {
    QCOMPARE(QString::fromUtf8(m_route101.routeFile), uR"(format = "zelmora-route"
version = 1
route = "山辺線"
headsign = "中央病院"
headsign_en = "Chuo Hospital"
trip = "T1-0800"
service = "平日"

[[stop]]
name = "山辺車庫"
reading = "やまべしゃこ"
name_en = "Yamabe Depot"
stop_id = "0001"
arrival = "08:00:00"
departure = "08:00:00"

[[stop]]
name = "東町"
reading = "ひがしまち"
stop_id = "0002"
arrival = "08:05:00"
departure = "08:05:00"

[[stop]]
name = "母恋駅前"
reading = "ぼこいえきまえ"
stop_id = "0003"
arrival = "08:12:00"
departure = "08:12:00"

[[stop]]
name = "御崎"
reading = "みさき"
name_en = "Misaki"
stop_id = "0004"
arrival = "08:16:00"
departure = "08:16:00"

[[stop]]
name = "鉄原"
reading = "テツゲン"
stop_id = "0005"
arrival = "08:20:00"
departure = "08:20:00"

[[stop]]
name = "市民会館"
name_en = "Civic Hall"
stop_id = "0006"
arrival = "08:25:00"
departure = "08:25:00"

[[stop]]
name = "中央病院"
reading = "ちゅうおうびょういん"
name_en = "Chuo Hospital"
stop_id = "0007"
arrival = "08:31:00"
departure = "08:31:00"
)"_qs);
    // The model the file was written from, stop by stop as the fare file's rows.
    QCOMPARE(m_route101.route.stops.size(), m_route101.records.size());
    for (size_t k = 0; k < m_route101.records.size(); ++k)
        QCOMPARE(m_route101.route.stops[k].name, sjis::decode(m_route101.records[k].name));
    QVERIFY(m_route101.route.hasTimes());
    // It round-trips through the program's reader, and matches the fare file it came with.
    const RouteFileRead back = readRouteFile(m_route101.routeFile);
    QVERIFY2(back.ok(), qPrintable(back.error));
    QCOMPARE(back.route, m_route101.route);
    FareTable table;
    for (size_t k = 0; k < m_route101.records.size(); ++k)
        QVERIFY(table.setCell(int(k) + 1, 1, sjis::decode(m_route101.records[k].name)));
    QCOMPARE(routeFileMismatch(back.route, table, int(m_route101.records.size())), QString());
}

void TestGtfsImport::routeFileTimes_data() {
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<QString>("trip");
    QTest::addColumn<QStringList>("times");  // arrival/departure of each stop, "-" for none
    QTest::addColumn<QString>("warning");    // part of the only warning; empty: none

    QTest::newRow("a trip past midnight") << QStringList{} << "T1-2330"
                                          << QStringList{"23:30:00/23:30:00", "23:37:00/23:37:30", "23:44:00/23:44:00",
                                                         "23:48:00/23:48:00", "23:53:00/23:53:00", "23:58:00/24:00:00",
                                                         "24:04:00/24:04:00"}
                                          << QString();
    // Hours of one digit, as some exporters write them.
    QTest::newRow("hours of one digit") << QStringList{"stop_times.txt", "T1-0900,09:12:00,09:12:00", "T1-0900,9:12:00,9:12:30"}
                                        << "T1-0900"
                                        << QStringList{"09:12:00/09:12:30", "09:16:00/09:16:00", "09:20:00/09:20:00",
                                                       "09:25:00/09:25:00", "09:31:00/09:31:00"}
                                        << QString();
    // Stops between timepoints may have no times; the others keep theirs.
    QTest::newRow("times missing at a stop") << QStringList{"stop_times.txt", "T1-0900,09:16:00,09:16:00", "T1-0900,,"}
                                             << "T1-0900"
                                             << QStringList{"09:12:00/09:12:00", "-/-", "09:20:00/09:20:00",
                                                            "09:25:00/09:25:00", "09:31:00/09:31:00"}
                                             << QString();
    QTest::newRow("frequency-based trip: none")
        << QStringList{"frequencies.txt", "", "trip_id,start_time,end_time,headway_secs\nT1-0900,09:00:00,12:00:00,600\n"}
        << "T1-0900" << QStringList(5, "-/-") << QString();
    // A timetable that runs backwards cannot be driven; the file keeps none rather than a
    // timetable the program would refuse.
    QTest::newRow("times going backwards: none")
        << QStringList{"stop_times.txt", "T1-0900,09:20:00,09:20:00", "T1-0900,09:10:00,09:10:00"} << "T1-0900"
        << QStringList(5, "-/-") << u"stop_times.txt: 便 T1-0900 の時刻が途中で前に戻る"_qs;
    // The program's day ends at 29:59:59: a later time would make it refuse the whole file.
    QTest::newRow("times past 29:59:59: none")
        << QStringList{"stop_times.txt", "T1-0900,09:31:00,09:31:00", "T1-0900,09:31:00,30:00:00"} << "T1-0900"
        << QStringList(5, "-/-") << u"stop_times.txt: 便 T1-0900 に 29:59:59 より後の時刻がある"_qs;
    QTest::newRow("a time that is no time")
        << QStringList{"stop_times.txt", "T1-0900,09:20:00,09:20:00", u"T1-0900,9時20分,09:20:00"_qs} << "T1-0900"
        << QStringList{"09:12:00/09:12:00", "09:16:00/09:16:00", "-/09:20:00", "09:25:00/09:25:00", "09:31:00/09:31:00"}
        << u"stop_times.txt:11:9: arrival_time「9時20分」は時刻（HH:MM:SS）ではない"_qs;
}

void TestGtfsImport::routeFileTimes() {
    QFETCH(QStringList, edits);
    QFETCH(QString, trip);
    QFETCH(QStringList, times);
    QFETCH(QString, warning);
    FeedFiles feed = m_feed;
    QString problem;
    if (edits.value(0) == QLatin1String("frequencies.txt"))
        feed.files["frequencies.txt"] = edits[2].toUtf8();
    else
        QVERIFY2(patch(feed, edits, problem), qPrintable(problem));
    const GtfsImport im = importGtfsTrip(feed, choiceOf({"--trip", trip}));
    QVERIFY2(im.ok(), qPrintable(im.error));
    QStringList got;
    for (const RouteStop& s : im.route.stops)
        got << QStringLiteral("%1/%2").arg(s.arrival ? routeTimeText(*s.arrival) : QStringLiteral("-"),
                                           s.departure ? routeTimeText(*s.departure) : QStringLiteral("-"));
    QCOMPARE(got, times);
    // Exactly as written in the file, past 24:00:00 too.
    for (const QString& t : times)
        for (const QString& part : t.split(QLatin1Char('/')))
            if (part != QLatin1String("-"))
                QVERIFY2(im.routeFile.contains("\"" + part.toUtf8() + "\"\n"), qPrintable(part));
    if (warning.isEmpty())
        QVERIFY2(im.warnings.isEmpty(), qPrintable(im.warnings.join('\n')));
    else
        QVERIFY2(im.warnings.size() == 1 && im.warnings[0].contains(warning), qPrintable(im.warnings.join('\n')));
    // Whatever the feed's times, the file written is one the program reads back whole.
    const RouteFileRead back = readRouteFile(im.routeFile);
    QVERIFY2(back.ok(), qPrintable(back.error));
    QCOMPARE(back.route, im.route);
    // The fares and announcements do not depend on the times.
    if (trip == QLatin1String("T1-0900")) {
        const GtfsImport plain = importGtfsTrip(m_feed, choiceOf({"--trip", trip}));
        QCOMPARE(im.fareFile, plain.fareFile);
        QCOMPARE(im.announcementFile, plain.announcementFile);
    }
}

void TestGtfsImport::routeFileEnglish_data() {
    QTest::addColumn<QString>("translations");  // put in as translations.txt; empty: the feed's own
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<QString>("trip");
    QTest::addColumn<QStringList>("names");     // name_en of each stop, empty for none
    QTest::addColumn<QString>("headsign");      // headsign_en

    // GTFS layout: by record_id (0004) and by field_value; the readings beside them are not
    // taken for English names, nor English names for readings.
    QTest::newRow("GTFS layout") << QStringLiteral("<inline>language,table_name,field_name,record_id,field_value,translation\n"
                                                   "en,stops,stop_name,0004,,Misaki\n"
                                                   "ja-Hrkt,stops,stop_name,0002,,ひがしまち\n"
                                                   "en,stops,stop_name,,市民会館,Civic Hall\n"
                                                   "EN,trips,trip_headsign,T1-0800,,Chuo Hospital\n")
                                 << QStringList{} << "T1-0800" << QStringList{"", "", "", "Misaki", "", "Civic Hall", ""} << "Chuo Hospital";
    QTest::newRow("GTFS layout, headsign by its text")
        << QStringLiteral("<inline>language,table_name,field_name,record_id,field_value,translation\n"
                          "en,trips,trip_headsign,,中央病院行,For Chuo Hospital\n")
        << QStringList{} << "T1-0900" << QStringList(5, QString()) << "For Chuo Hospital";
    // A trip without a headsign is bound for its last stop, in English too.
    QTest::newRow("headsign from the last stop")
        << QString() << QStringList{"trips.txt", u"T1-0800,中央病院,"_qs, "T1-0800,,"} << "T1-0800"
        << QStringList{"Yamabe Depot", "", "", "Misaki", "", "Civic Hall", "Chuo Hospital"} << "Chuo Hospital";
    QTest::newRow("a headsign without a translation") << QString() << QStringList{} << "T2-a"
                                                      << QStringList{"", "", "", ""} << QString();
    QTest::newRow("other languages only") << QStringLiteral("<inline>trans_id,lang,translation\n東町,zh-Hans,东町\n東町,en-US,East\n")
                                          << QStringList{} << "T1-0800" << QStringList(7, QString()) << QString();
}

void TestGtfsImport::routeFileEnglish() {
    QFETCH(QString, translations);
    QFETCH(QStringList, edits);
    QFETCH(QString, trip);
    QFETCH(QStringList, names);
    QFETCH(QString, headsign);
    FeedFiles feed = m_feed;
    if (!translations.isEmpty())
        feed.files["translations.txt"] = translations.mid(8).toUtf8();
    QString problem;
    QVERIFY2(patch(feed, edits, problem), qPrintable(problem));
    const GtfsImport im = importGtfsTrip(feed, choiceOf({"--trip", trip}));
    QVERIFY2(im.ok(), qPrintable(im.error));
    QStringList got;
    for (const RouteStop& s : im.route.stops)
        got << s.nameEn;
    QCOMPARE(got, names);
    QCOMPARE(im.route.headsignEn, headsign);
    QCOMPARE(im.routeFile.contains("headsign_en"), !headsign.isEmpty());
    // Never a name made up: stops without a translation have no name_en line.
    QCOMPARE(int(im.routeFile.count("name_en = ")), int(names.size() - names.count(QString())));
}

// Blank lines and spreadsheets' empty rows, any number of them, are passed over: the
// import is the same as without them.
void TestGtfsImport::blankRowsKeepNothing() {
    FeedFiles feed = m_feed;
    QByteArray& times = feed.files["stop_times.txt"];
    const qsizetype at = times.indexOf("T1-0800,08:12");
    QVERIFY(at > 0);
    times.insert(at, QByteArray("\r\n,,,,,,,,\r\n \n").repeated(100000));
    times += QByteArray(",,,\n").repeated(100000);
    const GtfsImport im = importGtfsTrip(feed, choiceOf({"--trip", "T1-0800"}));
    QVERIFY2(im.ok(), qPrintable(im.error));
    QCOMPARE(im.fareFile, m_route101.fareFile);
    QCOMPARE(im.announcementFile, m_route101.announcementFile);
    QCOMPARE(im.routeFile, m_route101.routeFile);
    // Lines still count in messages after them: 300,000 blank lines before this record.
    QString problem;
    QVERIFY2(patch(feed, {"stop_times.txt", "0007,70,,1,0,1", "0007,70,,9,0,1"}, problem), qPrintable(problem));
    const GtfsImport bad = importGtfsTrip(feed, choiceOf({"--trip", "T1-0800"}));
    QVERIFY2(bad.error.startsWith(u"stop_times.txt:300008:"_qs) && bad.error.contains(u"pickup_type「9」"_qs),
             qPrintable(bad.error));
}

// A stop name the fare file holds but the route file's reader does not (past its length):
// the import says so, and the fare data and announcements are made as ever.
void TestGtfsImport::routeFileTheProgramRefusesIsSaid() {
    FeedFiles feed = m_feed;
    QString problem;
    QVERIFY2(patch(feed, {"stops.txt", "市民会館,", QString(300, u'館') + u","_qs}, problem), qPrintable(problem));
    const GtfsImport im = importGtfsTrip(feed, choiceOf({"--trip", "T1-0800"}));
    QVERIFY2(im.ok(), qPrintable(im.error));
    QVERIFY2(im.warnings.size() == 1 && im.warnings[0].startsWith(u"経路ファイルはプログラムで読めません（"_qs),
             qPrintable(im.warnings.join('\n')));
    QVERIFY(!readRouteFile(im.routeFile).ok());
    QCOMPARE(im.records.size(), size_t(7));
}

QTEST_GUILESS_MAIN(TestGtfsImport)
#include "test_gtfsimport.moc"
