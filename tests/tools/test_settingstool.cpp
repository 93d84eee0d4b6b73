// SPDX-License-Identifier: GPL-3.0-or-later
// zelmora-settings run as a process: get and set by a field's number or name, several
// fields at once, and refusals that leave the file as it was.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "core/settingsfile.h"

namespace {

// Runs zelmora-settings on a settings file built in memory, then checks the exit code, both output
// streams, the folder and the file itself. The rows of run_data hold the command, the starting
// file and the expected outcome, and run() takes one row through writing, running and comparing.
// Where a row lists fields, the file is decoded before and after, so that those fields have their
// new values and the others their old ones; where it lists none, the bytes have to be unchanged.
// NoFile marks an absent file both as input and as result, which lets the same comparison show
// that none was created.
const QByteArray NoFile = "<no file>";

// The date is fixed because the record stores it as text: "get a text by number" expects it back
// from field 65, and its 10 bytes are part of the 402 the sizes below start from.
QByteArray firstStart() { return encodeSettings(firstStartRecord(QDate(2026, 12, 20))); }

// A first-start file with the extension block: pages of 6 s, cell 30's Shift 2.
QByteArray withBlock() {
    SettingsRecord r = firstStartRecord(QDate(2026, 12, 20));
    r.options.tickets = TicketOptions{TicketLayout::Pages, 6};
    // moreCells begins after the cells of the main sections, the first of its entries being cell
    // 25. Cell 30 is therefore entry 30 - 1 - 24 = 5, and its Shift is field 167 + 5 * 3 = 182.
    r.moreCells[30 - 1 - SettingsCellCount].Shift = 2;
    return encodeSettings(r);
}

// withBlock with the drive at ×60 and "まもなく" on: a version-2 block.
QByteArray withDrive() {
    // The ticket values are those of withBlock, so resetting only the drive must give a version-1
    // block with the same contents.
    SettingsRecord r = firstStartRecord(QDate(2026, 12, 20));
    r.options.tickets = TicketOptions{TicketLayout::Pages, 6};
    r.moreCells[30 - 1 - SettingsCellCount].Shift = 2;
    r.options.drive.speed = 4;
    r.options.drive.soon = 1;
    return encodeSettings(r);
}

// A file that cannot be opened comes back as NoFile, not as empty, so a missing file and an empty
// one stay apart.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : NoFile;
}

}  // namespace

class TestSettingsTool : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void run_data();
    void run();
};

// A row without fields demands an untouched file, which covers get and dump as well as refused
// sets. Rows of set that succeed therefore have to list at least one field.
void TestSettingsTool::run_data() {
    QTest::addColumn<QStringList>("args");      // {file} stands for the settings file
    QTest::addColumn<QByteArray>("input");      // the file before the run, or NoFile
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("messages");  // each must be on stderr; none: stderr empty
    QTest::addColumn<QString>("printed");       // all of stdout (for dump: a part of it)
    QTest::addColumn<QStringList>("fields");    // "number=value as dumped" of the file after;
                                                // none: the file as it was
    QTest::addColumn<int>("size");              // the file's size after, or -1

    const QStringList none;
    // Less than half of the 402 bytes, so the main sections themselves are incomplete, not just
    // the extension.
    const QByteArray cut = firstStart().left(200);
    QByteArray badChecksum = withBlock();
    // Flipping one bit of the last byte damages the checksum alone: the block keeps its length,
    // and its fields could still be read.
    badChecksum[badChecksum.size() - 1] = char(badChecksum.back() ^ 1);

    QTest::newRow("set by name") << QStringList{"set", "{file}", "label switch=0"} << firstStart() << 0 << none
                                 << QString() << QStringList{"3=0"} << 402;
    // The value may be given in hex but is dumped in decimal with the hex after it: 0x123456 is
    // 1193046.
    QTest::newRow("set by number, a colour in hex")
        << QStringList{"set", "{file}", "4=0x123456"} << firstStart() << 0 << none << QString()
        << QStringList{"4=1193046 (0x123456)"} << 402;
    // Names and numbers are mixed in one command. The size grows by 7 for the folder, three
    // single-byte characters and two of two bytes in Shift-JIS, and by 162 for the version-1 block
    // that the first extension value brings in.
    QTest::newRow("several at once, the extension among them")
        << QStringList{"set", "{file}", "tickets.layout=cells48", "166=12", "cell 30 FillZero=3",
                       u"fare data folder=D:\\運賃"_qs, "fare panel left=-1500"}
        << firstStart() << 0 << none << QString()
        << QStringList{"165=cells48", "166=12", "184=3", u"1=\"D:\\運賃\""_qs, "73=-1500"} << 402 + 7 + 162;
    // The block is written only while some extension value differs from its default, so the file
    // shrinks back to 402 bytes.
    QTest::newRow("the extension back to its defaults: no block")
        << QStringList{"set", "{file}", "tickets.layout=standard", "tickets.page_seconds=4", "cell 30 Shift=0"}
        << withBlock() << 0 << none << QString() << QStringList{"165=standard", "166=4", "182=0"} << 402;
    // Version 2 adds five fields of two bytes to the block, 162 + 10 = 172. The ticket fields are
    // written along with them, even at their defaults.
    QTest::newRow("a drive value: the version-2 block")
        << QStringList{"set", "{file}", "drive.speed=4", "drive.soon=1", "drive.soon_seconds=60", "drive.interval_seconds=120",
                       "control.enabled=1"}
        << firstStart() << 0 << none << QString()
        << QStringList{"165=standard", "239=4", "240=1", "241=60", "242=120", "243=1"} << 402 + 172;
    // Changing the version must carry the old block's values over, hence the three ticket and cell
    // fields in the list.
    QTest::newRow("a drive value added to a version-1 block")
        << QStringList{"set", "{file}", "drive.interval_seconds=10"} << withBlock() << 0 << none << QString()
        << QStringList{"165=pages", "166=6", "182=2", "242=10"} << 402 + 172;
    // The block's version follows from its values: with the drive at its defaults the shorter form
    // returns, and the ticket values keep it from going altogether.
    QTest::newRow("the drive back to its defaults: the version-1 block")
        << QStringList{"set", "{file}", "drive.speed=0", "240=0"} << withDrive() << 0 << none << QString()
        << QStringList{"165=pages", "166=6", "182=2", "239=0", "240=0"} << 402 + 162;
    QTest::newRow("a speed past x60 refused")
        << QStringList{"set", "{file}", "drive.speed=5"} << withDrive() << 1
        << QStringList{u"フィールド 239（drive.speed） は 0 から 4 の整数です（\"5\" ではなく）"_qs} << QString() << none << -1;
    // The first assignment is valid by itself. That the file stays unchanged shows that one bad
    // assignment stops all of them.
    QTest::newRow("an unknown name refused") << QStringList{"set", "{file}", "label switch=0", "label switches=1"}
                                             << firstStart() << 1
                                             << QStringList{u"知らないフィールド「label switches」です"_qs, u"何も書いていません"_qs}
                                             << QString() << none << -1;
    // The message has to list the accepted names, so a new layout changes this text too.
    QTest::newRow("a bad layout name refused")
        << QStringList{"set", "{file}", "label switch=0", "tickets.layout=cells40"} << firstStart() << 1
        << QStringList{u"は standard, pages, cells30, cells36, cells48 のどれかです（\"cells40\" ではなく）"_qs} << QString() << none
        << -1;
    QTest::newRow("page seconds out of range refused")
        << QStringList{"set", "{file}", "tickets.page_seconds=31"} << withBlock() << 1 << QStringList{u"は 1 から 30 の整数です"_qs}
        << QString() << none << -1;
    // The character lies outside the 16-bit range and takes two QChars; the message must name the
    // whole code point, not one half.
    QTest::newRow("a text Shift-JIS cannot hold refused")
        << QStringList{"set", "{file}", u"plugin path=券🚌"_qs} << firstStart() << 1
        << QStringList{u"文字 \"🚌\"（U+1F68C）には Shift-JIS のコードがありません"_qs} << QString() << none << -1;
    // The same field is given once by number and once by name, so duplicates have to be found
    // after names are resolved.
    QTest::newRow("one field twice refused") << QStringList{"set", "{file}", "3=0", "label switch=1"} << firstStart()
                                             << 1 << QStringList{u"フィールド 3（「label switch」）が 2 回指定されています"_qs} << QString() << none << -1;
    // An argument of the wrong form is a usage error with exit code 2; a well-formed one that
    // cannot be carried out gives 1.
    QTest::newRow("no assignment") << QStringList{"set", "{file}", "label switch"} << firstStart() << 2
                                   << QStringList{u"「label switch」は FIELD=VALUE の形ではありません"_qs, "zelmora-settings --help"} << QString() << none << -1;
    QTest::newRow("a cut file refused") << QStringList{"set", "{file}", "label switch=0"} << cut << 1
                                        << QStringList{u"の途中、200 バイト目で終わっています"_qs, u"何も書いていません"_qs} << QString() << none
                                        << -1;
    // set refuses what get and dump only warn about, since writing the file back would replace the
    // damaged block with default values.
    QTest::newRow("a damaged extension block refused")
        << QStringList{"set", "{file}", "label switch=0"} << badChecksum << 1
        << QStringList{u"チェックサムが中身と合いません"_qs, u"何も書いていません"_qs} << QString() << none << -1;
    // The four bytes differ from the block's mark in the last letter only; bytes that are not a
    // block are kept by refusing to write.
    QTest::newRow("unknown bytes after section 11 refused")
        << QStringList{"set", "{file}", "label switch=0"} << firstStart() + "ZMEY" << 1
        << QStringList{u"ZMEX の印がありません"_qs, u"何も書いていません"_qs} << QString() << none << -1;
    QTest::newRow("unknown bytes after the block refused")
        << QStringList{"set", "{file}", "label switch=0"} << withBlock() + "more" << 1
        << QStringList{u"拡張ブロックの後の 4 バイトはこのツールの知らないものです"_qs} << QString() << none << -1;
    // 0x85 0x40 is no Shift-JIS character: written back it would become "?".
    const QByteArray undecodable = QByteArray("\x02\x00\x85\x40", 4) + firstStart().mid(2);
    // The leading 02 00 is the text's length, low byte first, in place of the empty text's 00 00.
    // The assignment is to another field, but the whole file is written back, so the text would
    // suffer all the same.
    QTest::newRow("a text that would not be written back refused")
        << QStringList{"set", "{file}", "label switch=0"} << undecodable << 1
        << QStringList{u"フィールド 1（fare data folder）に Shift-JIS の文字のないバイトがあり、そのままでは書き戻せません"_qs} << QString()
        << none << -1;
    // Replacing the unreadable text removes the obstacle. Its length is 4 in place of the
    // first-start file's 0, hence 402 + 4.
    QTest::newRow("that text set anew") << QStringList{"set", "{file}", "fare data folder=D:\\x"} << undecodable << 0
                                        << none << QString() << QStringList{"1=\"D:\\x\""} << 402 + 4;
    // The expected words come from the system, which is why run() sets LC_ALL. The file must not
    // be created either.
    QTest::newRow("no file") << QStringList{"set", "{file}", "label switch=0"} << NoFile << 1
                             << QStringList{"No such file"} << QString() << none << -1;

    // A CSV or other text given for the settings file "ended inside field 1 at byte 0".
    QTest::newRow("dump of a text file") << QStringList{"dump", "{file}"} << QByteArray("stop,ticket,1\n駅前,1,170\n") << 1
                                         << QStringList{u"設定ファイル（.in4）ではありません: 27 バイトのテキストのファイルです"_qs}
                                         << QString() << none << -1;
    QTest::newRow("set of a text file refused")
        << QStringList{"set", "{file}", "label switch=0"} << QByteArray("stop,ticket,1\n") << 1
        << QStringList{u"設定ファイル（.in4）ではありません"_qs, u"何も書いていません"_qs} << QString() << none << -1;
    // The first two bytes are read as a text length of 0x7F7F = 32639, far more than the 401 bytes
    // there are.
    QTest::newRow("dump of a file whose first text runs past its end")
        << QStringList{"dump", "{file}"} << QByteArray(400, '\x7F') + QByteArray(1, '\0') << 1
        << QStringList{u"先頭のフィールド 1（fare data folder）の長さがファイルの大きさ 401 バイトを超えます"_qs} << QString()
        << none << -1;
    // One byte below the smallest size, so that the limit itself is tested from this side and the
    // 392 zero bytes below test it from the other.
    QTest::newRow("dump of a file shorter than any settings file")
        << QStringList{"dump", "{file}"} << firstStart().left(391) << 1
        << QStringList{u"391 バイトは最も小さい設定ファイル（392 バイト）より短いです"_qs} << QString() << none << -1;
    // Every text empty: the smallest settings file, read whole.
    QTest::newRow("dump of the smallest settings file")
        << QStringList{"dump", "{file}"} << QByteArray(392, '\0') << 0 << none << "164\tcell 24 FillZero\t@390\t0\n"
        << none << -1;

    // The same form as in a dump, decimal and then hex: 0x80ff80 is 8454016.
    QTest::newRow("get by name") << QStringList{"get", "{file}", "label colour OFF"} << firstStart() << 0 << none
                                 << "8454016 (0x80ff80)\n" << none << -1;
    QTest::newRow("get a text by number") << QStringList{"get", "{file}", "65"} << firstStart() << 0 << none
                                          << "\"2026/12/20\"\n" << none << -1;
    // A file without a block still answers for the extension fields, with their defaults.
    QTest::newRow("get the layout of a file without a block")
        << QStringList{"get", "{file}", "tickets.layout"} << firstStart() << 0 << none << "standard\n" << none << -1;
    QTest::newRow("get the layout from the block")
        << QStringList{"get", "{file}", "165"} << withBlock() << 0 << none << "pages\n" << none << -1;
    QTest::newRow("get an extra cell") << QStringList{"get", "{file}", "cell 30 Shift"} << withBlock() << 0 << none
                                       << "2\n" << none << -1;
    // Reading goes on with a warning and exit code 0, and the layout is the standard one although
    // the damaged block says pages.
    QTest::newRow("get past a damaged block: the standard layout")
        << QStringList{"get", "{file}", "tickets.layout"} << badChecksum << 0
        << QStringList{u"拡張ブロックは無視し"_qs} << "standard\n" << none << -1;
    QTest::newRow("get the drive's interval of a file without a block")
        << QStringList{"get", "{file}", "drive.interval_seconds"} << firstStart() << 0 << none << "30\n" << none << -1;
    // A version-1 block has no drive fields, so the speed is its default 0 and not an error.
    QTest::newRow("get the speed of a version-1 block")
        << QStringList{"get", "{file}", "drive.speed"} << withBlock() << 0 << none << "0\n" << none << -1;
    QTest::newRow("get the speed of a version-2 block")
        << QStringList{"get", "{file}", "239"} << withDrive() << 0 << none << "4\n" << none << -1;
    QTest::newRow("get an unknown field") << QStringList{"get", "{file}", "249"} << firstStart() << 1
                                          << QStringList{u"知らないフィールド「249」です"_qs} << QString() << none << -1;
    // Unlike a damaged extension block, a cut in the main sections makes even a single get fail.
    QTest::newRow("get from a cut file") << QStringList{"get", "{file}", "3"} << cut << 1
                                         << QStringList{u"の途中、200 バイト目で終わっています"_qs} << QString() << none << -1;

    // Field 164 takes the last two bytes of the main sections, 400 and 401. The block starts at
    // 402, and its first field at 412, after 10 bytes of its own header.
    QTest::newRow("dump lists the block after section 11")
        << QStringList{"dump", "{file}"} << withBlock() << 0 << none
        << "164\tcell 24 FillZero\t@400\t0\n165\ttickets.layout\t@412\tpages\n166\ttickets.page_seconds\t@414\t6\n"
           "167\tcell 25 Shift\t@416\t0\n" << none << -1;
    // Fields in the block are two bytes each, so field n is at 412 + 2 * (n - 165): field 239 at
    // 560, right after version 1's last one at 558.
    QTest::newRow("dump lists version 2's fields after version 1's")
        << QStringList{"dump", "{file}"} << withDrive() << 0 << none
        << "238\tcell 48 FillZero\t@558\t0\n239\tdrive.speed\t@560\t4\n240\tdrive.soon\t@562\t1\n"
           "241\tdrive.soon_seconds\t@564\t30\n242\tdrive.interval_seconds\t@566\t30\n243\tcontrol.enabled\t@568\t0\n"
        << none << -1;
    // Offset 400 is the 390 of the all-empty file plus the 10 bytes of the date text.
    QTest::newRow("dump of a file without a block ends at section 11")
        << QStringList{"dump", "{file}"} << firstStart() << 0 << none << "164\tcell 24 FillZero\t@400\t0\n" << none << -1;
    QTest::newRow("dump says why a block is ignored")
        << QStringList{"dump", "{file}"} << badChecksum << 0
        << QStringList{u"チェックサムが中身と合いません"_qs, u"標準のレイアウトとして読みました"_qs} << "164\tcell 24 FillZero\t@400\t0\n"
        << none << -1;
}

void TestSettingsTool::run() {
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(int, exitCode);
    QFETCH(QStringList, messages);
    QFETCH(QString, printed);
    QFETCH(QStringList, fields);
    QFETCH(int, size);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath("settings.in4");
    // For NoFile nothing is written and the path stays free. The inner scope closes the file
    // before the tool starts, so the tool sees all of it.
    if (input != NoFile) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(input), input.size());
    }
    QStringList concrete;
    // The copy is needed because replace() edits in place; assignments without {file} pass through
    // unchanged.
    for (QString a : args)
        concrete << a.replace("{file}", file);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "C.UTF-8");  // error texts of the system in English
    p.setProcessEnvironment(env);
    p.start(ZELMORA_SETTINGS_TOOL, concrete);
    QVERIFY2(p.waitForFinished(60000), "the tool did not finish");

    const QString err = QString::fromUtf8(p.readAllStandardError());
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QVERIFY2(p.exitCode() == exitCode, qPrintable(QStringLiteral("exit %1: %2").arg(p.exitCode()).arg(err)));
    // Messages are matched in part, since the full text can hold the temporary folder's path,
    // which differs from run to run.
    for (const QString& m : messages)
        QVERIFY2(err.contains(m), qPrintable(err));
    // A row without messages also rejects warnings, so a success that complains about the file
    // fails.
    if (messages.isEmpty())
        QVERIFY2(err.isEmpty(), qPrintable(err));
    // A dump lists the whole file, so rows name only the lines that matter. For get and set the
    // output must match exactly, and a set prints nothing.
    if (args.first() == QLatin1String("dump"))
        QVERIFY2(out.contains(printed), qPrintable(out));
    else
        QCOMPARE(out, printed);

    // Nothing beside the file: no temporary file of a save, none of a refused one.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             input == NoFile ? QStringList() : QStringList{"settings.in4"});
    const QByteArray after = readAll(file);
    // Bytes are compared, not decoded values, as a refused file may be one that cannot be decoded.
    // Two NoFile values also match.
    if (fields.isEmpty()) {
        QCOMPARE(after, input);
        return;
    }
    if (size >= 0)
        QCOMPARE(after.size(), size);
    SettingsRecord record;
    const SettingsReadResult r = decodeSettings(after, record);
    QVERIFY(r.ok);
    // A successful decode is not enough: a note about the extension block would mean that set
    // wrote one that cannot be used.
    QVERIFY2(r.extensionNote.isEmpty(), qPrintable(r.extensionNote));
    const QList<SettingsField> now = settingsRecordFields(record);
    QSet<int> changed;
    for (const QString& f : fields) {
        // Split at the first '=', so a value may hold another. "73=-1500" gives number 73 and
        // value "-1500".
        const qsizetype eq = f.indexOf('=');
        const int number = f.left(eq).toInt();
        // Field numbers start at 1 and the list at 0. value() gives an empty field for a number
        // outside the list, so a wrong number fails the comparison instead of stopping the
        // program.
        QCOMPARE(now.value(number - 1).value, f.mid(eq + 1));
        changed.insert(number);
    }
    // The rest of the file as it was.
    SettingsRecord old;
    // The old file is decoded by the same function, so both lists show values in the same form.
    QVERIFY(decodeSettings(input, old).ok);
    const QList<SettingsField> before = settingsRecordFields(old);
    // The lists are compared by position, which needs the same fields in the same order in both.
    // This catches a set that disturbs a neighbouring field.
    for (qsizetype i = 0; i < now.size(); ++i)
        if (!changed.contains(now[i].number))
            QCOMPARE(now[i].value, before[i].value);
}

QTEST_GUILESS_MAIN(TestSettingsTool)
#include "test_settingstool.moc"
