// SPDX-License-Identifier: GPL-3.0-or-later
// The command line: which argument lists start the program, and what the others print
// and return.
#include <QTest>

#include "app/commandline.h"

// Runs parseCommandLine over tables of argument lists and checks whether the program may start,
// its exit code, the text for both output streams and the control flag. Each _data method fills
// the table for the test method of the same name, which then runs once per row and fetches the
// columns by name.
class TestCommandLine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parse_data();
    void parse();
    void controlOption_data();
    void controlOption();
};

void TestCommandLine::parse_data() {
    QTest::addColumn<QStringList>("arguments");  // after the program's name
    QTest::addColumn<bool>("start");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");  // standard output, whole; "*..." contains
    QTest::addColumn<QString>("err");  // standard error's first line, empty for none
    QTest::newRow("none") << QStringList{} << true << 0 << QString() << QString();
    QTest::newRow("--help") << QStringList{"--help"} << false << 0 << QStringLiteral("*使い方: zelmora [オプション]")
                            << QString();
    // Looks for another part of the usage text than the row above, so together they cover the
    // heading and the option list.
    QTest::newRow("-h") << QStringList{"-h"} << false << 0 << QStringLiteral("*--version") << QString();
    QTest::newRow("--version") << QStringList{"--version"} << false << 0 << QStringLiteral("zelmora 4.0.0\n")
                               << QString();
    QTest::newRow("-v") << QStringList{"-v"} << false << 0 << QStringLiteral("zelmora 4.0.0\n") << QString();
    // The version option comes first here, so the result cannot depend on which of the two is met
    // first.
    QTest::newRow("help wins over version") << QStringList{"--version", "--help"} << false << 0
                                            << QStringLiteral("*-h, --help") << QString();
    QTest::newRow("unknown long") << QStringList{"--x"} << false << 2 << QString()
                                  << QStringLiteral("zelmora: 不明なオプション: --x");
    QTest::newRow("unknown short") << QStringList{"-x"} << false << 2 << QString()
                                   << QStringLiteral("zelmora: 不明なオプション: -x");
    // The message names the option only up to the equals sign: "--zoom=2" is reported as "--zoom".
    QTest::newRow("unknown with a value") << QStringList{"--zoom=2"} << false << 2 << QString()
                                          << QStringLiteral("zelmora: 不明なオプション: --zoom");
    // A refusal beats a help request that follows it, with exit code 2 and nothing on standard
    // output.
    QTest::newRow("unknown before help") << QStringList{"--x", "--help"} << false << 2 << QString()
                                         << QStringLiteral("zelmora: 不明なオプション: --x");
    QTest::newRow("an argument") << QStringList{"route.csv"} << false << 2 << QString()
                                 << QStringLiteral("zelmora: 余分な引数: route.csv");
    // The word after -platform counts as its value; otherwise "offscreen" would be refused as an
    // extra argument, like route.csv above.
    QTest::newRow("Qt's -platform") << QStringList{"-platform", "offscreen"} << true << 0 << QString() << QString();
    QTest::newRow("Qt's -style=") << QStringList{"-style=fusion"} << true << 0 << QString() << QString();
    QTest::newRow("Qt's -reverse") << QStringList{"-reverse"} << true << 0 << QString() << QString();
    QTest::newRow("Qt's option without its value") << QStringList{"-platform"} << false << 2 << QString()
                                                   << QStringLiteral("zelmora: オプションに値がありません: -platform");
    // Parsing must go on behind a Qt option and its value, so --version is still found after
    // "xcb".
    QTest::newRow("version after a Qt option")
        << QStringList{"-platform", "xcb", "--version"} << false << 0 << QStringLiteral("zelmora 4.0.0\n") << QString();
}

void TestCommandLine::parse() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, start);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    // The program's name goes in front because the parser takes the whole list, as in argv, while
    // the rows hold only what follows it.
    const CommandLineOutcome r = parseCommandLine(QStringList{QStringLiteral("zelmora")} + arguments);
    QCOMPARE(r.start, start);
    // The exit code matters only when the program does not start, so the 0 in the starting rows is
    // not compared.
    if (!start)
        QCOMPARE(r.exitCode, exitCode);
    // mid(1) drops the star, so "*--version" passes when the output contains "--version". Without
    // a star the whole text must match, final newline included, and an empty column demands no
    // output.
    if (out.startsWith(QLatin1Char('*')))
        QVERIFY2(r.out.contains(out.mid(1)), qPrintable(r.out));
    else
        QCOMPARE(r.out, out);
    if (err.isEmpty()) {
        QCOMPARE(r.err, QString());
    } else {
        // value() gives an empty string for an absent line, so a message that is too short fails
        // the comparison instead of reading past the list.
        const QStringList lines = r.err.split(QLatin1Char('\n'));
        QCOMPARE(lines.value(0), err);
        // Every refusal ends with the hint to the usage.
        QCOMPARE(lines.value(1), QStringLiteral("使い方は「zelmora --help」で表示されます。"));
    }
}

void TestCommandLine::controlOption_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("start");
    QTest::addColumn<bool>("control");
    QTest::newRow("none") << QStringList{} << true << false;
    QTest::newRow("--control") << QStringList{"--control"} << true << true;
    QTest::newRow("with a Qt option") << QStringList{"-platform", "offscreen", "--control"} << true << true;
    // The refused value must also leave the control flag false, not just stop the start.
    QTest::newRow("--control=1 takes no value") << QStringList{"--control=1"} << false << false;
}

void TestCommandLine::controlOption() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, start);
    QFETCH(bool, control);
    const CommandLineOutcome r = parseCommandLine(QStringList{QStringLiteral("zelmora")} + arguments);
    QCOMPARE(r.start, start);
    QCOMPARE(r.control, control);
    // Independent of the row: the usage text has to name the option.
    QVERIFY(commandLineHelp().contains(QStringLiteral("--control")));
}

// No application object is created, so parsing has to work before one exists.
QTEST_APPLESS_MAIN(TestCommandLine)
#include "test_commandline.moc"
