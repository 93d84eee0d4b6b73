// SPDX-License-Identifier: GPL-3.0-or-later
// zelmora-route run as a process on damaged and hostile inputs: exit code, what it says on
// stderr, and what is left at the output path.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "text/sjis.h"
#include "tools/route/routecsv.h"

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#include <sys/stat.h>
#endif

namespace {

// What is at the output path before the run.
enum class Target { None, Regular, Fifo, Symlink, Directory };
// Where the tool's standard output goes.
enum class Stdout { Pipe, DevFull, File };

QByteArray header() { return "stop,ticket,1,2,3\n"; }

// A CSV route of n stops: over 300 bytes of fare data each.
QByteArray csvRoute(int n) {
    QByteArray csv = header();
    for (int k = 1; k <= n; ++k)
        csv += "停留所" + QByteArray::number(k) + "," + QByteArray::number(k) + ",170\n";
    return csv;
}

QByteArray fareFile(const QStringList& names) {
    std::vector<FareRecordBytes> records(names.size());
    for (qsizetype k = 0; k < names.size(); ++k) {
        records[k].name = sjis::encode(names[k]).bytes;
        records[k].ticket = static_cast<qint16>(k + 1);
    }
    return encodeFareFile(records);
}

std::vector<FareRow> readRoute(const QString& path) {
    QFile f(path);
    std::vector<FareRow> rows;
    if (f.open(QIODevice::ReadOnly))
        readFareStream(f, 0, rows);
    return rows;
}

bool isFifo(const QString& path) {
#ifdef Q_OS_UNIX
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
#else
    Q_UNUSED(path);
    return false;
#endif
}

const QByteArray oldContent = "old file\n";

}  // namespace

Q_DECLARE_METATYPE(Target)
Q_DECLARE_METATYPE(Stdout)

class TestRouteTool : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void run_data();
    void run();
    void buildWritesRouteFile();
};

void TestRouteTool::run_data() {
    QTest::addColumn<QStringList>("args");     // {in} and {out} stand for paths in the work folder
    QTest::addColumn<QByteArray>("input");     // written to {in}
    QTest::addColumn<Target>("target");        // what {out} is before the run
    QTest::addColumn<Stdout>("stdoutTo");
    QTest::addColumn<bool>("sizeLimit");       // files limited to 1024 bytes
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("messages"); // each must be on stderr; none: stderr empty
    QTest::addColumn<QString>("printed");      // part of stdout; empty: stdout empty (when a pipe)
    QTest::addColumn<QStringList>("stops");    // stop names written to {out}; empty: {out} as before

    const QStringList build{"build", "{in}", "-o", "{out}"};
    const QStringList dump{"dump", "{in}", "--columns", "1"};
    const QStringList dumpAll{"dump", "{in}"};
    const QStringList check{"check", "{in}"};
    const QStringList none;

    // A first row without a ticket number was taken for a header and the stop lost.
    QTest::newRow("headerless CSV keeps its first stop")
        << build << QByteArray("青葉台駅前,,170\n二丁目,2,170\n") << Target::None << Stdout::Pipe << false << 0
        << none << QString() << QStringList{u"青葉台駅前"_qs, u"二丁目"_qs};
    // Spreadsheets' trailing rows became stops without a name.
    QTest::newRow("blank rows skipped with a warning")
        << build << header() + "駅前,1,170\n,,,\n , \n" << Target::Regular << Stdout::Pipe << false << 0
        << QStringList{u"in:3: 警告: 空の行 2 行を読み飛ばしました（3–4 行目）"_qs} << QString() << QStringList{u"駅前"_qs};
    QTest::newRow("empty name refused with its line")
        << build << header() + "駅前,1,170\n,2,170\n" << Target::Regular << Stdout::Pipe << false << 1
        << QStringList{u"in:3: 停留所名が空です"_qs} << QString() << QStringList{};

    // Output on a FIFO or device was replaced by a regular file.
    QTest::newRow("FIFO output refused")
        << build << csvRoute(1) << Target::Fifo << Stdout::Pipe << false << 1
        << QStringList{u"out: 通常のファイルではありません"_qs} << QString() << QStringList{};
    QTest::newRow("directory output refused")
        << build << csvRoute(1) << Target::Directory << Stdout::Pipe << false << 1
        << QStringList{u"out: 通常のファイルではありません"_qs} << QString() << QStringList{};
    QTest::newRow("symlink to a file written through")
        << build << csvRoute(1) << Target::Symlink << Stdout::Pipe << false << 0 << none << QString()
        << QStringList{u"停留所1"_qs};

    // A NUL cut the dump short there and the tool still said success.
    QTest::newRow("NUL in a name stops dump")
        << dump << fareFile({u"駅前"_qs, u"市民"_qs + QChar(0) + u"会館"_qs}) << Target::None << Stdout::Pipe << false
        << 1 << QStringList{u"停留所 2 の名前「市民\\0会館」"_qs} << QString() << QStringList{};
    QTest::newRow("NUL in a name shown by check")
        << check << fareFile({u"駅"_qs + QChar(0) + u"前"_qs, u"終点"_qs}) << Target::None << Stdout::Pipe << false
        << 0 << none << u"OK: 停留所 2、区間 1 から（駅\\0前）\n"_qs << QStringList{};
    // check names the layouts that show every ticket of the route.
    QStringList names;
    for (int k = 1; k <= 49; ++k)
        names << u"停留所"_qs + QString::number(k);
    QTest::newRow("check of 2 tickets: every layout")
        << check << fareFile(names.mid(0, 2)) << Target::None << Stdout::Pipe << false << 0 << none
        << u"\n整理券 2 枚: すべてを表示するレイアウトは 24枠（標準） (standard)、24枠・ページ切替 (pages)、"
           "30枠 (cells30)、36枠 (cells36)、48枠 (cells48)\n"_qs
        << QStringList{};
    QTest::newRow("check of 26 tickets: past the standard 24")
        << check << fareFile(names.mid(0, 26)) << Target::None << Stdout::Pipe << false << 0 << none
        << u"\n整理券 26 枚: すべてを表示するレイアウトは 24枠・ページ切替 (pages)、30枠 (cells30)、36枠 (cells36)、"
           "48枠 (cells48)\n"_qs
        << QStringList{};
    QTest::newRow("check of 49 tickets: pages alone")
        << check << fareFile(names) << Target::None << Stdout::Pipe << false << 0 << none
        << u"\n整理券 49 枚: すべてを表示するレイアウトは 24枠・ページ切替 (pages)\n"_qs << QStringList{};
    QTest::newRow("empty name dumped quoted")
        << dump << fareFile({u"駅前"_qs, QString()}) << Target::None << Stdout::Pipe << false << 0 << none
        << u"\n\"\",2,0\n"_qs << QStringList{};
    QTest::newRow("dump to a full disk")
        << dump << fareFile({u"駅前"_qs}) << Target::None << Stdout::DevFull << false << 1
        << QStringList{u"標準出力に書き込めません: No space left on device"_qs} << QString() << QStringList{};
    QTest::newRow("check to a full disk")
        << check << fareFile({u"駅前"_qs, u"終点"_qs}) << Target::None << Stdout::DevFull << false << 1
        << QStringList{u"標準出力に書き込めません"_qs} << QString() << QStringList{};

    // Fares beyond four characters show only their last four on the cell.
    QTest::newRow("fares the cells cannot show warned, still written")
        << build << header() + "駅前,1,-1000,170\n終点,2,170,10000,-999\n" << Target::None << Stdout::Pipe << false
        << 0
        << QStringList{u"in:2: 警告: 列 1 の値 -1000 は 4 桁の運賃表示に収まらず「1000」と表示されます"_qs,
                       u"in:3: 警告: 列 2 の値 10000 は 4 桁の運賃表示に収まらず「0000」と表示されます"_qs}
        << QString() << QStringList{u"駅前"_qs, u"終点"_qs};

    // dump has no section: a negative count got the program's section message.
    QTest::newRow("negative count in dump")
        << dump << QByteArray("\xFF\xFF") << Target::None << Stdout::Pipe << false << 1
        << QStringList{u"in: 運賃データファイルではありません: 先頭の停留所数 -1 は正しくありません"_qs} << QString() << QStringList{};
    // A CSV route given for its fare file got the program's section message.
    QTest::newRow("check of a CSV route")
        << check << "\xEF\xBB\xBF" + csvRoute(2) << Target::None << Stdout::Pipe << false << 1
        << QStringList{u"zelmora-route: in: 運賃データファイルではありません: 先頭の停留所数 -17425 は正しくありません"_qs,
                       u"zelmora-route: テキストのファイルです"_qs}
        << QString() << QStringList{};
    QTest::newRow("check of a CSV route without a byte-order mark")
        << check << csvRoute(2) << Target::None << Stdout::Pipe << false << 1
        << QStringList{u"in: 運賃データファイルではありません: 先頭の停留所数 29811 は正しくありません"_qs} << QString()
        << QStringList{};
    QTest::newRow("count past 301 in check")
        << check << QByteArray("\x2E\x01", 2) << Target::None << Stdout::Pipe << false << 1
        << QStringList{u"in: 運賃データファイルではありません: 先頭の停留所数 302 は正しくありません（0 から 301 のはずです）"_qs}
        << QString() << QStringList{};
    // A fare file cut short is still one, and says where it ends.
    QTest::newRow("cut fare file in check")
        << check << fareFile({u"駅前"_qs, u"終点"_qs}).left(20) << Target::None << Stdout::Pipe << false << 1
        << QStringList{u"in: 運賃データファイルが途中で終わっています"_qs} << QString() << QStringList{};
    // Other encodings failed as an unencodable U+FFFD in some name.
    QTest::newRow("Shift-JIS CSV")
        << build << header() + "\x90\xC2\x97\x74\x91\xE4,1,170\n" << Target::Regular << Stdout::Pipe << false << 1
        << QStringList{u"in:2: CSV が UTF-8 ではありません"_qs, "iconv -f CP932 -t UTF-8"} << QString()
        << QStringList{};
    QTest::newRow("UTF-16 CSV")
        << build << QByteArray("\xFF\xFE" "s\0t\0o\0p\0", 10) << Target::Regular << Stdout::Pipe << false << 1
        << QStringList{u"in:1: CSV が UTF-8 ではなく UTF-16 です"_qs, "iconv -f UTF-16 -t UTF-8"} << QString()
        << QStringList{};
    // The limit's signal ended the process with no word of the cause.
    QTest::newRow("build stopped by a file-size limit")
        << build << csvRoute(5) << Target::Regular << Stdout::Pipe << true << 1
        << QStringList{u"out: "_qs, u"バイト中 1024 バイトを書いたところで書き込みに失敗しました"_qs, "File too large"} << QString() << QStringList{};
    QTest::newRow("dump stopped by a file-size limit")
        << dumpAll << fareFile({"a", "b", "c", "d", "e"}) << Target::None << Stdout::File
        << true << 1 << QStringList{u"標準出力に書き込めません: File too large"_qs} << QString() << QStringList{};
}

void TestRouteTool::run() {
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(Target, target);
    QFETCH(Stdout, stdoutTo);
    QFETCH(bool, sizeLimit);
    QFETCH(int, exitCode);
    QFETCH(QStringList, messages);
    QFETCH(QString, printed);
    QFETCH(QStringList, stops);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString in = dir.filePath("in"), out = dir.filePath("out"), linked = dir.filePath("linked");
    {
        QFile f(in);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(input), input.size());
    }
    QStringList before{"in"};
    const auto writeOld = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(oldContent) == oldContent.size();
    };
    switch (target) {
    case Target::None:
        break;
    case Target::Regular:
        QVERIFY(writeOld(out));
        break;
    case Target::Fifo:
#ifdef Q_OS_UNIX
        QVERIFY(::mkfifo(QFile::encodeName(out).constData(), 0600) == 0);
#else
        QSKIP("FIFOs are made with mkfifo");
#endif
        break;
    case Target::Symlink:
#ifdef Q_OS_UNIX
        QVERIFY(writeOld(linked));
        QVERIFY(QFile::link("linked", out));
        before << "linked";
#else
        QSKIP("symbolic links are made by QFile::link on Unix only");
#endif
        break;
    case Target::Directory:
        QVERIFY(QDir(dir.path()).mkdir("out"));
        break;
    }
    if (target != Target::None)
        before << "out";

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "C.UTF-8");  // error texts of the system in English
    p.setProcessEnvironment(env);
    const QString printedFile = dir.filePath("stdout");
    switch (stdoutTo) {
    case Stdout::Pipe:
        break;
    case Stdout::DevFull:
        if (!QFileInfo::exists("/dev/full"))
            QSKIP("no /dev/full here");
        p.setStandardOutputFile("/dev/full");
        break;
    case Stdout::File:
        p.setStandardOutputFile(printedFile);
        before << "stdout";
        break;
    }
    if (sizeLimit) {
#ifdef Q_OS_UNIX
        p.setChildProcessModifier([] {
            const struct rlimit limit{1024, 1024};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
#else
        QSKIP("file-size limits are set with setrlimit");
#endif
    }
    QStringList concrete;
    for (QString a : args)
        concrete << a.replace("{in}", in).replace("{out}", out);
    p.setWorkingDirectory(dir.path());
    p.start(ZELMORA_ROUTE_TOOL, concrete);
    QVERIFY2(p.waitForFinished(60000), "the tool did not finish");  // a FIFO opened for writing would block

    const QString err = QString::fromUtf8(p.readAllStandardError());
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QVERIFY2(p.exitCode() == exitCode, qPrintable(QStringLiteral("exit %1: %2").arg(p.exitCode()).arg(err)));
    // Messages name the input by the path given; show them by its short name.
    const QString shown = QString(err).replace(in, "in").replace(out, "out");
    for (const QString& m : messages)
        QVERIFY2(shown.contains(m), qPrintable(shown));
    if (messages.isEmpty())
        QVERIFY2(err.isEmpty(), qPrintable(err));
    if (stdoutTo == Stdout::Pipe) {
        const QString got = QString::fromUtf8(p.readAllStandardOutput());
        if (printed.isEmpty())
            QVERIFY2(got.isEmpty(), qPrintable(got));
        else
            QVERIFY2(got.contains(printed), qPrintable(got));
    }

    // Nothing left behind: no temporary file, no partial output beside the old one.
    if (target == Target::None && !stops.isEmpty())
        before << "out";
    before.sort();
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot), before);

    const QString written = target == Target::Symlink ? linked : out;
    if (!stops.isEmpty()) {
        QStringList names;
        for (const FareRow& r : readRoute(written))
            names << r.name;
        QCOMPARE(names, stops);
        if (target == Target::Symlink)
            QVERIFY(QFileInfo(out).isSymLink());
        return;
    }
    switch (target) {
    case Target::None:
        break;
    case Target::Regular:
    case Target::Symlink: {
        QFile f(written);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), oldContent);
        break;
    }
    case Target::Fifo:
        QVERIFY(isFifo(out));
        break;
    case Target::Directory:
        QVERIFY(QFileInfo(out).isDir());
        break;
    }
}

// With English names, build writes N.route.toml beside N.hy3, both or neither; without,
// the fare file alone.
void TestRouteTool::buildWritesRouteFile() {
    QTemporaryDir dir;
    const auto build = [&](const QByteArray& csv, const QString& out) {
        QFile f(dir.filePath("in.csv"));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return -1;
        f.write(csv);
        f.close();
        QProcess p;
        p.start(ZELMORA_ROUTE_TOOL, {"build", dir.filePath("in.csv"), "-o", dir.filePath(out)});
        return p.waitForFinished(30000) ? p.exitCode() : -1;
    };
    QCOMPARE(build("stop,ticket,1\n駅前,1\n終点,2,170\n", "33.hy3"), 0);
    QCOMPARE(QDir(dir.path()).entryList({"33*"}, QDir::Files), QStringList{"33.hy3"});
    QCOMPARE(build("stop,ticket,name_en,1\n駅前,1,Ekimae\n終点,2,,170\n", "34.hy3"), 0);
    QCOMPARE(QDir(dir.path()).entryList({"34*"}, QDir::Files), (QStringList{"34.hy3", "34.route.toml"}));
    QFile route(dir.filePath("34.route.toml"));
    QVERIFY(route.open(QIODevice::ReadOnly));
    QCOMPARE(route.readAll(), QByteArray("format = \"zelmora-route\"\nversion = 1\n\n[[stop]]\nname = \"駅前\"\n"
                                         "name_en = \"Ekimae\"\n\n[[stop]]\nname = \"終点\"\n"));
    // The route file's place taken by a folder: neither file is written.
    QVERIFY(QDir(dir.path()).mkdir("35.route.toml"));
    QCOMPARE(build("stop,ticket,name_en,1\n駅前,1,Ekimae\n", "35.hy3"), 1);
    QVERIFY(!QFile::exists(dir.filePath("35.hy3")));
}

QTEST_GUILESS_MAIN(TestRouteTool)
#include "test_routetool.moc"
