// SPDX-License-Identifier: GPL-3.0-or-later
// The route file: its times, the writer and reader round trip, the refusals with their
// lines, hostile files, and the check against the fare file.
#include <QtTest>

#include "core/routefile.h"

// Checks the route file code from both ends: text in, with the exact line and wording of a
// refusal, and a RouteFile out and back in. The slots ending in _data fill a table, and Qt Test
// runs the slot of the same name once for each row. Small builders assemble the file text line by
// line, so the line numbers in the expected messages depend on how many lines each builder writes.
// The last two tests go through real files, one in a temporary folder and one in the source tree.
// The macro here lets a RouteFile travel as a table column.
Q_DECLARE_METATYPE(RouteFile)

namespace {

// Three stops with falling detail: the first has every field, the second lacks its reading and
// English name, the last has no id and no departure. The times never go back (28800, 28830, 28980,
// 29000, 29400 seconds), which the reader demands. The mismatch tests also rely on these three
// names.
RouteFile sample() {
    RouteFile r;
    r.route = QStringLiteral("101");
    r.headsign = QStringLiteral("中央病院");
    r.headsignEn = QStringLiteral("Central Hospital");
    r.trip = QStringLiteral("T1-0800");
    r.service = QStringLiteral("weekday");
    r.stops = {
        {QStringLiteral("市役所前"), QStringLiteral("しやくしょまえ"), QStringLiteral("Shiyakusho-mae"), QStringLiteral("1001"), 8 * 3600, 8 * 3600 + 30},
        {QStringLiteral("本町"), {}, {}, QStringLiteral("1002"), 8 * 3600 + 180, 8 * 3600 + 200},
        {QStringLiteral("中央病院"), {}, {}, {}, 8 * 3600 + 600, std::nullopt},
    };
    return r;
}

// The head of a file, then its stops.
QByteArray head() { return "format = \"zelmora-route\"\nversion = 1\n"; }
QByteArray stop(const QByteArray& name, const QByteArray& arrival = {}, const QByteArray& departure = {}) {
    QByteArray s = "[[stop]]\nname = \"" + name + "\"\n";
    if (!arrival.isEmpty())
        s += "arrival = \"" + arrival + "\"\n";
    if (!departure.isEmpty())
        s += "departure = \"" + departure + "\"\n";
    return s;
}

// Names go in from index 1, matching the stop numbers counted from 1 in the messages. The callers
// pass the number of rows separately.
FareTable fares(const QStringList& names) {
    FareTable t;
    for (int i = 0; i < names.size(); ++i)
        t.setCell(i + 1, 1, names[i]);
    return t;
}

}  // namespace

class TestRouteFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void times_data();
    void times();
    void roundTrip_data();
    void roundTrip();
    void refused_data();
    void refused();
    void hostile_data();
    void hostile();
    void mismatch_data();
    void mismatch();
    void loadBesideTheFareFile();
    void documentedExampleReads();
};

void TestRouteFile::times_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("seconds");  // -1: no time
    QTest::newRow("morning") << "08:00:30" << 8 * 3600 + 30;
    QTest::newRow("midnight") << "00:00:00" << 0;
    // Hours run on past 23, so a trip after midnight keeps to its service day: 25 * 3600 + 600 =
    // 90600.
    QTest::newRow("after midnight") << "25:10:00" << 25 * 3600 + 600;
    QTest::newRow("one digit hour") << "8:00:30" << 8 * 3600 + 30;
    QTest::newRow("minute 60") << "08:60:00" << -1;
    QTest::newRow("one digit minute") << "08:0:00" << -1;
    QTest::newRow("no seconds") << "08:00" << -1;
    QTest::newRow("sign") << "-1:00:00" << -1;
    QTest::newRow("blank") << " 08:00:00" << -1;
    QTest::newRow("empty") << "" << -1;
}

void TestRouteFile::times() {
    QFETCH(QString, text);
    QFETCH(int, seconds);
    const std::optional<int> t = parseRouteTime(text);
    // A refused text becomes -1, which no accepted row uses, since midnight is already 0.
    QCOMPARE(t.value_or(-1), seconds);
    // The text is compared only in its eight character form. "8:00:30" gives the same 28830 as
    // "08:00:30" and is written back with the leading zero, so it could not match.
    if (t && text.size() == 8)
        QCOMPARE(routeTimeText(*t), text);
}

void TestRouteFile::roundTrip_data() {
    QTest::addColumn<RouteFile>("route");
    QTest::newRow("imported trip") << sample();
    RouteFile bare;
    // Only the names are given. Empty texts and absent times have to come back as empty and
    // absent, not as 0 or midnight.
    bare.stops = {{QStringLiteral("A"), {}, {}, {}, {}, {}}, {QStringLiteral("B"), {}, {}, {}, {}, {}}};
    QTest::newRow("no times, no ids") << bare;
    RouteFile night = sample();
    night.stops[0].departure = 23 * 3600 + 50 * 60;
    night.stops[0].arrival = 23 * 3600 + 49 * 60;
    // 24:05:00 is 86700 seconds, later than the departure at 23:50:00 (85800), so the order check
    // passes without wrapping at midnight.
    night.stops[1].arrival = night.stops[1].departure = 24 * 3600 + 5 * 60;
    night.stops[2].arrival = 25 * 3600 + 59 * 60 + 59;
    QTest::newRow("past midnight") << night;
    RouteFile quoted = sample();
    // The writer's escapes come back as the text: quotes, backslashes, a tab.
    quoted.headsign = QStringLiteral("\"中央\"\\病院\t行");
    quoted.stops[1].nameEn = QStringLiteral("Hon-machi 〜 \U0001F68C");
    QTest::newRow("escapes and characters beyond the BMP") << quoted;
}

void TestRouteFile::roundTrip() {
    QFETCH(RouteFile, route);
    const QByteArray bytes = writeRouteFile(route);
    const RouteFileRead read = readRouteFile(bytes);
    // Checked before the comparison, so that a refusal shows the reader's own message.
    QVERIFY2(read.ok(), qPrintable(read.error));
    QCOMPARE(read.route, route);
}

void TestRouteFile::refused_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");  // the message starts so
    const QByteArray two = stop("A", "08:00:00", "08:00:30") + stop("B", "08:05:00");
    QTest::newRow("empty") << QByteArray() << "ファイルが空です";
    QTest::newRow("other format") << QByteArray("format = \"zelmora-ticket\"\nversion = 1\n") << "1 行目: 経路ファイルではありません";
    QTest::newRow("no version") << QByteArray("format = \"zelmora-route\"\n") + stop("A") << "1 行目: ファイルに version = 1 がありません";
    QTest::newRow("later version") << QByteArray("format = \"zelmora-route\"\nversion = 2\n") + stop("A")
                                   << "2 行目: version = 2 のファイルです";
    QTest::newRow("version as text") << QByteArray("format = \"zelmora-route\"\nversion = \"1\"\n") + stop("A")
                                     << "2 行目: ファイルに version = 1 がありません";
    QTest::newRow("unknown top key") << head() + "route = \"1\"\nheadsgin = \"x\"\n" + stop("A") << "4 行目: 不明なキー \"headsgin\"（ファイルの最上位）";
    QTest::newRow("unknown stop key") << head() + stop("A") + "arival = \"08:00:00\"\n" << "5 行目: 不明なキー \"arival\"（1 番目の [[stop]]）";
    QTest::newRow("route as number") << head() + "route = 101\n" + stop("A") << "3 行目: \"route\" は文字列";
    QTest::newRow("time as TOML time") << head() + "[[stop]]\nname = \"A\"\narrival = 08:00:00\n" << "5 行目: \"arrival\" は時刻を文字列";
    QTest::newRow("no stops") << head() << "1 行目: 停留所の [[stop]] がありません";
    QTest::newRow("stop as a table") << head() + "[stop]\nname = \"A\"\n" << "3 行目: 停留所は [[stop]] テーブルで書きます";
    QTest::newRow("stop without name") << head() + "[[stop]]\nstop_id = \"1\"\n" << "3 行目: 1 番目の [[stop]] に name がありません";
    QTest::newRow("minute 61") << head() + stop("A", "08:61:00") << "5 行目: \"arrival\" の \"08:61:00\" は時刻 hh:mm:ss ではありません";
    // A trip after midnight runs on the 30-hour clock: 30:00:00 is no time of its day.
    QTest::newRow("30:00:00") << head() + stop("A", "29:00:00", "30:00:00") << "6 行目: \"departure\" の 30:00:00 は 29:59:59 より後です";
    QTest::newRow("departure before arrival") << head() + stop("A", "08:01:00", "08:00:00")
                                              << "6 行目: 1 番目の [[stop]] の departure 08:00:00 が 5 行目の arrival 08:01:00 より前です";
    QTest::newRow("arrival before the last departure") << head() + stop("A", "08:00:00", "08:10:00") + stop("B", "08:05:00")
                                                       << "9 行目: 2 番目の [[stop]] の arrival 08:05:00 が 6 行目の departure 08:10:00 より前です";
    QTest::newRow("not TOML") << head() + "name = = 1\n" << "3 行目: TOML として読めません";
    QTest::newRow("duplicate key") << head() + two + "name = \"C\"\n" << "10 行目: TOML として読めません";
    // The byte 0x93 cannot begin a UTF-8 character. This refusal comes without a line number.
    QTest::newRow("Shift-JIS") << head() + "route = \"\x93\x8c\"\n" + stop("A") << "UTF-8 のテキストではありません";
    QTest::newRow("long text") << head() + "headsign = \"" + QByteArray(257, 'x') + "\"\n" + stop("A") << "3 行目: \"headsign\" が 256 文字を超えています";
}

void TestRouteFile::refused() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    const RouteFileRead read = readRouteFile(bytes);
    QVERIFY(!read.ok());
    QVERIFY2(read.error.startsWith(error), qPrintable(read.error));
    // A refused file hands back an empty route, so no half-read stops can reach a caller.
    QCOMPARE(read.route, RouteFile{});
}

void TestRouteFile::hostile_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");
    QByteArray huge = head();
    // Stops as soon as the limit is passed. The text also holds far more than 301 stops, so the
    // expected message shows that the size is checked first.
    while (huge.size() <= MaxRouteFileBytes)
        huge += stop("A");
    QTest::newRow("over a megabyte") << huge << "1024 KiB を超えています";
    // One dotted key of half a million parts ran toml++ out of stack.
    QByteArray dotted = head() + "a";
    // Ending 8 bytes short leaves room for the 5 bytes of the assignment, so the file stays within
    // the size limit and it is the key's depth that gets refused.
    while (dotted.size() < MaxRouteFileBytes - 8)
        dotted += ".a";
    QTest::newRow("deep dotted key") << dotted + " = 1\n" << "3 行目: キーが 8 段を超えて入れ子になっています";
    QTest::newRow("deep table name") << head() + "[a" + QByteArray(20, '.').replace(".", ".a") + "]\n"
                                     << "3 行目: キーが 8 段を超えて入れ子になっています";
    QTest::newRow("deep arrays") << head() + "x = " + QByteArray(100000, '[') + QByteArray(100000, ']') + "\n" << "3 行目: TOML として読めません";
    QTest::newRow("deep inline tables") << head() + "x = " + QByteArray(5000, '{').replace("{", "{a=") + "1" + QByteArray(5000, '}') + "\n"
                                        << "3 行目: TOML として読めません";
    QByteArray many = head();
    for (int i = 0; i < 302; ++i)
        many += stop("A");
    QTest::newRow("302 stops") << many << "3 行目: 停留所が 301 を超えています";
    // The explicit length 3 keeps the NUL and the B; without it the array would end after A.
    QTest::newRow("NUL") << head() + stop(QByteArray("A\0B", 3)) << "4 行目: TOML として読めません";
}

void TestRouteFile::hostile() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    const RouteFileRead read = readRouteFile(bytes);
    QVERIFY(!read.ok());
    QVERIFY2(read.error.startsWith(error), qPrintable(read.error.left(200)));
}

void TestRouteFile::mismatch_data() {
    QTest::addColumn<QStringList>("fareNames");
    QTest::addColumn<QString>("error");
    QTest::newRow("same") << QStringList{"市役所前", "本町", "中央病院"} << QString();
    QTest::newRow("one row less") << QStringList{"市役所前", "本町"} << "停留所が 3 あり、運賃データの 2 行と数が違います";
    QTest::newRow("one row more") << QStringList{"市役所前", "本町", "中央病院", "車庫"} << "停留所が 3 あり、運賃データの 4 行と数が違います";
    QTest::newRow("second name") << QStringList{"市役所前", "本町通り", "中央病院"}
                                 << "2 番目の停留所「本町」が運賃データの 2 行目「本町通り」と違います";
}

void TestRouteFile::mismatch() {
    QFETCH(QStringList, fareNames);
    QFETCH(QString, error);
    // An empty message means the two files agree.
    QCOMPARE(routeFileMismatch(sample(), fares(fareNames), int(fareNames.size())), error);
}

void TestRouteFile::loadBesideTheFareFile() {
    QTemporaryDir dir;
    const FareTable t = fares({"市役所前", "本町～一丁目", "中央病院"});
    // No file beside the fare file is a status of its own, not a refusal.
    QCOMPARE(loadRouteFile(dir.path(), QStringLiteral("101"), t, 3).status, RouteFileStatus::None);

    RouteFile r = sample();
    // The fare file keeps the name in Shift-JIS, where 〜 becomes ～.
    r.stops[1].name = QStringLiteral("本町〜一丁目");
    QFile f(dir.filePath(QStringLiteral("101.route.toml")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(writeRouteFile(r));
    // Closing flushes the text to disk before the loader opens the file by its name.
    f.close();
    RouteFileLoad load = loadRouteFile(dir.path(), QStringLiteral("101"), t, 3);
    QCOMPARE(load.status, RouteFileStatus::Read);
    // The route keeps its own 〜; the match with the fare file's ～ does not rewrite the name.
    QCOMPARE(load.route, r);

    // The table still holds three names, but the row count passed in decides.
    load = loadRouteFile(dir.path(), QStringLiteral("101"), t, 2);
    QCOMPARE(load.status, RouteFileStatus::Refused);
    QCOMPARE(load.message, QStringLiteral("101.route.toml: 停留所が 3 あり、運賃データの 2 行と数が違います"));
    QCOMPARE(load.route, RouteFile{});

    // A folder under the expected name counts as present, so it is refused rather than treated as
    // no file.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("7.route.toml")));
    load = loadRouteFile(dir.path(), QStringLiteral("7"), t, 3);
    QCOMPARE(load.status, RouteFileStatus::Refused);
    QCOMPARE(load.message, QStringLiteral("7.route.toml: 通常のファイルではありません"));
}

void TestRouteFile::documentedExampleReads() {
    // The annotated example of docs/route-file.md, as the page shows it.
    QFile doc(QStringLiteral(ZELMORA_SOURCE_DIR "/docs/route-file.md"));
    QVERIFY(doc.open(QIODevice::ReadOnly));
    const QByteArray page = doc.readAll();
    // The opening fence with its language and line break is 8 bytes, hence the + 8 to reach the
    // text and the - 8 in its length.
    const qsizetype from = page.indexOf("```toml\n");
    QVERIFY(from >= 0);
    const qsizetype to = page.indexOf("```", from + 8);
    const RouteFileRead read = readRouteFile(page.mid(from + 8, to - from - 8));
    QVERIFY2(read.ok(), qPrintable(read.error));
    QCOMPARE(read.route.stops.size(), size_t(3));
    QVERIFY(read.route.hasTimes());
    // 24:12:00, or 87120 seconds. A change to the page's example must keep three stops and this
    // arrival, or the test has to follow it.
    QCOMPARE(read.route.stops[2].arrival, 24 * 3600 + 12 * 60);
}

// QTEST_GUILESS_MAIN starts a core application only, so the test runs without a display.
QTEST_GUILESS_MAIN(TestRouteFile)
#include "test_routefile.moc"
