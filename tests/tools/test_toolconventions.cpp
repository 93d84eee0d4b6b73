// SPDX-License-Identifier: GPL-3.0-or-later
// What every tool does alike, run as a process: --help and --version anywhere on the
// command line, usage errors with exit code 2, every message line starting with the tool's
// name; and the files of another kind each tool names as such.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestToolConventions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void run_data();
    void run();
};

void TestToolConventions::run_data() {
    QTest::addColumn<QString>("tool");         // the executable
    QTest::addColumn<QStringList>("args");     // {csv} a CSV route, {voice} a text that is no voice file
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("printed");      // all of stdout, or with a trailing "…" its start
    QTest::addColumn<QStringList>("messages"); // each on stderr; none: stderr empty

    const QString route = QStringLiteral(ZELMORA_ROUTE_TOOL), settings = QStringLiteral(ZELMORA_SETTINGS_TOOL),
                  say = QStringLiteral(ZELMORA_SAY_TOOL), ticket = QStringLiteral(ZELMORA_TICKET_TOOL),
                  record = QStringLiteral(ZELMORA_RECORD_TOOL);
    const QString version = QStringLiteral(ZELMORA_VERSION);
    const QStringList none;
    const struct {
        const char* name;
        QString path;
        QString command;  // a command that takes a file
    } tools[] = {{"zelmora-route", route, "check"},
                 {"zelmora-settings", settings, "dump"},
                 {"zelmora-say", say, "--reading"},
                 {"zelmora-ticket", ticket, "info"},
                 {"zelmora-record", record, "--route"}};
    for (const auto& t : tools) {
        const QString name = QString::fromLatin1(t.name);
        QTest::addRow("%s --help", t.name) << t.path << QStringList{"--help"} << 0 << u"使い方:\n  "_qs + name + u"…"_qs
                                           << none;
        // Wherever it stands, and whatever else is wrong on the line.
        QTest::addRow("%s --help after a command", t.name)
            << t.path << QStringList{t.command, "--bogus", "--help"} << 0 << u"使い方:\n  "_qs + name + u"…"_qs << none;
        QTest::addRow("%s --version", t.name) << t.path << QStringList{"--version"} << 0
                                              << name + u" "_qs + version + u"\n"_qs << none;
        QTest::addRow("%s --version after a command", t.name)
            << t.path << QStringList{t.command, "{csv}", "--version"} << 0 << name + u" "_qs + version + u"\n"_qs
            << none;
        QTest::addRow("%s unknown option", t.name)
            << t.path << QStringList{t.command, "{csv}", "--bogus"} << 2 << QString()
            << QStringList{name + u": 不明なオプション"_qs, name + u": 使い方は "_qs + name + u" --help で表示します"_qs};
        QTest::addRow("%s no arguments", t.name)
            << t.path << QStringList{} << 2 << QString() << QStringList{name + u": 使い方は "_qs + name + u" --help"_qs};
    }
    // The help tells the exit codes.
    QTest::newRow("route --help tells the exit codes")
        << route << QStringList{"--help"} << 0 << u"…終了コード:\n  0  完了\n  1  失敗"_qs << none;

    // A CSV route given for its fare file got the program's section message.
    QTest::newRow("route check of a CSV")
        << route << QStringList{"check", "{csv}"} << 1 << QString()
        << QStringList{u"zelmora-route: {csv}: 運賃データファイルではありません"_qs, u"zelmora-route build"_qs};
    QTest::newRow("route dump of a CSV") << route << QStringList{"dump", "{csv}"} << 1 << QString()
                                         << QStringList{u"zelmora-route: {csv}: 運賃データファイルではありません"_qs};
    QTest::newRow("route check of a missing file names it")
        << route << QStringList{"check", "{csv}.hy3"} << 1 << QString()
        << QStringList{u"zelmora-route: {csv}.hy3: 指定した系統のデータがありません"_qs};
    // A CSV given for the settings file ended "inside field 1 at byte 0".
    QTest::newRow("settings dump of a CSV") << settings << QStringList{"dump", "{csv}"} << 1 << QString()
                                            << QStringList{u"zelmora-settings: {csv}: 設定ファイル（.in4）ではありません"_qs};
    QTest::newRow("settings get from a CSV") << settings << QStringList{"get", "{csv}", "3"} << 1 << QString()
                                             << QStringList{u"zelmora-settings: {csv}: 設定ファイル（.in4）ではありません"_qs};
    // A voice file that is not there was the defaults, with exit 0.
    QTest::newRow("say --voice of a missing file")
        << say << QStringList{"--reading", u"次は"_qs, "--voice", "{csv}.voice"} << 1 << QString()
        << QStringList{u"zelmora-say: {csv}.voice: 声の設定ファイルを開けません"_qs};
    QTest::newRow("say --voice of a file of another kind")
        << say << QStringList{"--reading", u"次は"_qs, "--voice", "{csv}"} << 1 << QString()
        << QStringList{u"zelmora-say: {csv}: 声の設定ファイルではありません"_qs};
    QTest::newRow("say --voice of a folder")
        << say << QStringList{"--reading", u"次は"_qs, "--voice", "{dir}"} << 1 << QString()
        << QStringList{u"zelmora-say: {dir}: 声の設定ファイルを開けません"_qs};
}

void TestToolConventions::run() {
    QFETCH(QString, tool);
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, printed);
    QFETCH(QStringList, messages);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString csv = dir.filePath("route.csv");
    {
        QFile f(csv);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.write("\xEF\xBB\xBFstop,ticket,1\n\xE9\xA7\x85\xE5\x89\x8D,1,170\n") > 0);
    }
    QStringList concrete;
    for (QString a : args)
        concrete << a.replace("{csv}", csv).replace("{dir}", dir.path());
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "C.UTF-8");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", dir.path());  // else Qt's own note on stderr
    p.setProcessEnvironment(env);
    p.start(tool, concrete);
    QVERIFY2(p.waitForFinished(60000), "the tool did not finish");

    const QString err = QString::fromUtf8(p.readAllStandardError());
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QVERIFY2(p.exitCode() == exitCode, qPrintable(QStringLiteral("exit %1: %2").arg(p.exitCode()).arg(err)));
    if (printed.startsWith(u"…"_qs))
        QVERIFY2(out.contains(printed.mid(1)), qPrintable(out));
    else if (printed.endsWith(u"…"_qs))
        QVERIFY2(out.startsWith(printed.chopped(1)), qPrintable(out));
    else
        QCOMPARE(out, printed);
    const QString shown = QString(err).replace(csv, "{csv}").replace(dir.path(), "{dir}");
    for (const QString& m : messages)
        QVERIFY2(shown.contains(m), qPrintable(shown));
    if (messages.isEmpty())
        QVERIFY2(err.isEmpty(), qPrintable(err));
    // Every line of a message starts with the tool's name.
    const QString prefix = QFileInfo(tool).fileName() + u": "_qs;
    for (const QString& line : err.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        QVERIFY2(line.startsWith(prefix), qPrintable(line));
}

QTEST_GUILESS_MAIN(TestToolConventions)
#include "test_toolconventions.moc"
