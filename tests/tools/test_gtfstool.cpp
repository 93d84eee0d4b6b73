// SPDX-License-Identifier: GPL-3.0-or-later
// zelmora-route import-gtfs and zelmora-say run as processes on the synthetic feed: what
// they write, that a failure leaves the output folder exactly as it was, and the whole way
// from a feed to a route that `check` loads and to the readings the voice speaks.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace {

const QString FeedDir = QStringLiteral(ZELMORA_SOURCE_DIR "/tests/tools/gtfs/feed");

struct Run {
    int exitCode = -1;
    QString out, err;
};

Run run(const QString& program, const QStringList& args, bool sizeLimit = false) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "C.UTF-8");
    p.setProcessEnvironment(env);
    if (sizeLimit) {
#ifdef Q_OS_UNIX
        p.setChildProcessModifier([] {
            const struct rlimit limit{1024, 1024};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
#endif
    }
    p.start(program, args);
    Run r;
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Names and contents of everything in a folder, to compare before and after.
QMap<QString, QByteArray> contents(const QString& folder) {
    QMap<QString, QByteArray> out;
    for (const QFileInfo& fi : QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                          QDir::NoDotAndDotDot)) {
        QFile f(fi.filePath());
        out.insert(fi.fileName(), fi.isFile() && f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<not a file>"));
    }
    return out;
}

bool copyFeed(const QString& to) {
    if (!QDir().mkpath(to))
        return false;
    for (const QString& n : QDir(FeedDir).entryList(QDir::Files))
        if (!QFile::copy(FeedDir + QLatin1Char('/') + n, to + QLatin1Char('/') + n))
            return false;
    return true;
}

}  // namespace

class TestGtfsTool : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void feedToPanelAndVoice();
    void failuresWriteNothing_data();
    void failuresWriteNothing();
    void list();
};

// The whole way: import, load it as the program does, and the voice's readings of the
// announcements with the stops' own readings.
void TestGtfsTool::feedToPanelAndVoice() {
    QTemporaryDir dir;
    const Run im = run(ZELMORA_ROUTE_TOOL, {"import-gtfs", FeedDir, "--route", "101", "--number", "00101", "-o", dir.path()});
    QVERIFY2(im.exitCode == 0, qPrintable(im.err));
    QVERIFY2(im.out.startsWith(u"101.hy3, 101tp.csv, 101.route.toml: 便 T1-0800（路線 101 山辺線、出発 08:00:00、"_qs),
             qPrintable(im.out));
    QVERIFY2(im.out.contains(u"停留所 7、整理券 5 枚"_qs), qPrintable(im.out));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), (QStringList{"101.hy3", "101.route.toml", "101tp.csv"}));
    // The route file beside them: the trip's ids, and each stop with its times.
    QFile routeFile(dir.filePath("101.route.toml"));
    QVERIFY(routeFile.open(QIODevice::ReadOnly));
    const QString route = QString::fromUtf8(routeFile.readAll());
    QVERIFY2(route.startsWith(u"format = \"zelmora-route\"\nversion = 1\nroute = \"山辺線\"\n"_qs), qPrintable(route));
    QVERIFY2(route.contains(u"trip = \"T1-0800\"\nservice = \"平日\"\n"_qs), qPrintable(route));
    QCOMPARE(route.count(u"[[stop]]"_qs), 7);
    QVERIFY2(route.endsWith(u"name = \"中央病院\"\nreading = \"ちゅうおうびょういん\"\nname_en = \"Chuo Hospital\"\n"
                            "stop_id = \"0007\"\narrival = \"08:31:00\"\ndeparture = \"08:31:00\"\n"_qs),
             qPrintable(route));

    const Run check = run(ZELMORA_ROUTE_TOOL, {"check", dir.filePath("101.hy3"), "--section", "6"});
    QVERIFY2(check.exitCode == 0, qPrintable(check.err));
    QCOMPARE(check.out, u"OK: 停留所 7、区間 6 から（市民会館）\n"
                        "整理券 5 枚: すべてを表示するレイアウトは 24枠（標準） (standard)、24枠・ページ切替 (pages)、"
                        "30枠 (cells30)、36枠 (cells36)、48枠 (cells48)\n"_qs);

    const Run say = run(ZELMORA_SAY_TOOL, {"--reading", "--file", dir.filePath("101tp.csv")});
    QVERIFY2(say.exitCode == 0, qPrintable(say.err));
    // The dictionary alone says ハハコイ, オンザキ, アズママチ, テツハラ.
    QCOMPARE(say.out, u"マイドゴジョーシャアリガトーゴザイマス。コノバスワ、チュウオウビョウインユキデス。\n"
                      "ツギワ、ヒガシマチデス。\n"
                      "ツギワ、ボコイエキマエデス。\n"
                      "ツギワ、ミサキデス。\n"
                      "ツギワ、テツゲンデス。\n"
                      "ツギワ、シミンカイカンデス。\n"
                      "ツギワ、チュウオウビョウインデス。\n"_qs);
}

void TestGtfsTool::failuresWriteNothing_data() {
    QTest::addColumn<QStringList>("args");    // {feed} is a copy of the feed, {out} the output folder
    QTest::addColumn<QString>("damage");      // "file|text|replacement" applied to the copy; empty: none
    QTest::addColumn<QString>("blocker");     // made a folder in {out} before the run
    QTest::addColumn<bool>("sizeLimit");      // files limited to 1024 bytes
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");     // part of stderr

    const QStringList import{"import-gtfs", "{feed}", "--trip", "T1-0800", "--number", "101", "-o", "{out}"};
    QTest::newRow("damaged feed") << import << u"stops.txt|母恋駅前|母恋\"駅前"_qs << QString() << false << 1
                                  << u"stops.txt:4:3: 引用符"_qs;
    QTest::newRow("missing fare") << import << u"fare_rules.txt|F200,,Z3,Z4,\r\n|"_qs << QString() << false << 1
                                  << u"「鉄原」"_qs;
    // The fare file could be written, the announcement file not: neither may be.
    QTest::newRow("second file cannot be written") << import << QString() << "101tp.csv" << false << 1
                                                   << u"101tp.csv: 通常のファイルではありません"_qs;
    QTest::newRow("route file cannot be written") << import << QString() << "101.route.toml" << false << 1
                                                  << u"101.route.toml: 通常のファイルではありません"_qs;
    // A field past 64 KiB in the largest file, refused with its place.
    QTest::newRow("field over 64 KiB") << import << u"stop_times.txt|T1-1700,17:00:00|T1-1700,%1"_qs.arg(QString(70000, u'9'))
                                       << QString() << false << 1 << u"stop_times.txt:14:9: フィールドが大きすぎます（64 KiB まで）"_qs;
    QTest::newRow("file-size limit") << import << QString() << QString() << true << 1 << u"File too large"_qs;
    QTest::newRow("no route number") << QStringList{"import-gtfs", "{feed}", "--trip", "T1-0800", "-o", "{out}"}
                                     << QString() << QString() << false << 2 << u"--number には系統番号を"_qs;
    QTest::newRow("route number of 6 digits") << QStringList{"import-gtfs", "{feed}", "--trip", "T1-0800", "--number", "123456", "-o", "{out}"}
                                              << QString() << QString() << false << 2 << u"1 から 5 桁で"_qs;
    QTest::newRow("trip and route both") << QStringList{"import-gtfs", "{feed}", "--trip", "T1-0800", "--route", "101",
                                                        "--number", "1", "-o", "{out}"}
                                         << QString() << QString() << false << 2 << u"--list、--trip、--route のどれかひとつ"_qs;
    QTest::newRow("direction without route") << QStringList{"import-gtfs", "{feed}", "--trip", "T1-0800", "--direction", "0",
                                                            "--number", "1", "-o", "{out}"}
                                             << QString() << QString() << false << 2 << u"--direction と --service は --route の便から"_qs;
    QTest::newRow("feed that is not there") << QStringList{"import-gtfs", "{out}/nothing", "--trip", "T1-0800", "--number", "1", "-o", "{out}"}
                                            << QString() << QString() << false << 1 << u"nothing: ありません"_qs;
    QTest::newRow("output folder that is not there")
        << QStringList{"import-gtfs", "{feed}", "--trip", "T1-0800", "--number", "1", "-o", "{out}/nothing"} << QString()
        << QString() << false << 1 << u"そのようなフォルダーはありません"_qs;
}

void TestGtfsTool::failuresWriteNothing() {
    QFETCH(QStringList, args);
    QFETCH(QString, damage);
    QFETCH(QString, blocker);
    QFETCH(bool, sizeLimit);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
#ifndef Q_OS_UNIX
    if (sizeLimit)
        QSKIP("file-size limits are set with setrlimit");
#endif
    QTemporaryDir dir;
    const QString feed = dir.filePath("feed"), out = dir.filePath("out");
    QVERIFY(copyFeed(feed));
    QVERIFY(QDir().mkpath(out));
    if (!damage.isEmpty()) {
        const QStringList d = damage.split(QLatin1Char('|'));
        QFile f(feed + QLatin1Char('/') + d[0]);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArray bytes = f.readAll();
        f.close();
        QVERIFY(bytes.contains(d[1].toUtf8()));
        bytes.replace(d[1].toUtf8(), d[2].toUtf8());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // An earlier route 101 that a failed import must leave as it was.
    {
        QFile old(out + "/101.hy3");
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old fare file");
    }
    if (!blocker.isEmpty())
        QVERIFY(QDir(out).mkdir(blocker));
    const QMap<QString, QByteArray> before = contents(out);

    QStringList concrete;
    for (QString a : args)
        concrete << a.replace("{feed}", feed).replace("{out}", out);
    const Run r = run(ZELMORA_ROUTE_TOOL, concrete, sizeLimit);
    QVERIFY2(r.exitCode == exitCode, qPrintable(QStringLiteral("exit %1: %2").arg(r.exitCode).arg(r.err)));
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY2(r.out.isEmpty(), qPrintable(r.out));
    QCOMPARE(contents(out), before);
}

void TestGtfsTool::list() {
    const Run r = run(ZELMORA_ROUTE_TOOL, {"import-gtfs", FeedDir, "--list"});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY2(r.out.startsWith(u"路線 101: 山辺線"_qs), qPrintable(r.out));
    QVERIFY2(r.out.contains(u"  便 T2-b: 停留所 5、出発 11:00:00、direction_id 0、service_id 平日、trip_headsign 市内循環\n"_qs),
             qPrintable(r.out));
    QVERIFY2(r.out.contains(u"  便 T1-2330: 停留所 7、出発 23:30:00、"_qs), qPrintable(r.out));
    QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
}

QTEST_GUILESS_MAIN(TestGtfsTool)
#include "test_gtfstool.moc"
