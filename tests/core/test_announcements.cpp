// SPDX-License-Identifier: GPL-3.0-or-later
// Announcement file reading (TapeLoad) and the announcement table.
#include <QtTest>

#include "core/announcements.h"
#include "text/sjis.h"

namespace {

// File bytes from readable text: CP932 for everything outside ASCII.
QByteArray sj(const QString& text) {
    const sjis::Encoded e = sjis::encode(text);
    // Text that CP932 can't represent stops a debug build here, so a mistyped sample does not pass
    // as a reader error.
    Q_ASSERT(e.ok);
    return e.bytes;
}

// Rows as "Text|StepFlag|SoundFlag", the form the tables below compare.
QStringList rowsOf(const AnnouncementTable& t) {
    QStringList out;
    // Rows count from 1 up to and including Count, so a table with Count 0 gives an empty list.
    for (qint32 i = 1; i <= t.Count; ++i)
        out << QStringLiteral("%1|%2|%3").arg(t.Text(i)).arg(t.StepFlag(i)).arg(t.SoundFlag(i));
    return out;
}

// The step flag is always 1 and the sound flag is i % 4: row 3 has 3, row 4 has 0, row 5 has 1.
// The rows named old in failures_data() repeat this formula and must change together with it.
QByteArray eightLines() {
    QByteArray out;
    for (int i = 1; i <= 8; ++i)
        out += sj(QStringLiteral("旧%1,1,%2\r\n").arg(i).arg(i % 4));
    return out;
}

}  // namespace

// Most tests write a small CSV file into the temporary folder, load it into a table and compare
// the rows as strings. The folder belongs to the object and lives through all tests, so files from
// earlier rows remain and each test must write or remove the names it relies on. Beside the rows
// the tests follow Count and Current, because a failed load may keep the previous table, empty it
// or leave it partly filled, depending on the kind of failure.
class TestAnnouncements : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // Opening for writing truncates, so a name can be used again with shorter content. The file is
    // closed when f goes out of scope, which puts the bytes on disk before a loader opens it. A
    // failed check here leaves this helper, not the calling test.
    void write(const QString& name, const QByteArray& bytes) {
        QFile f(path(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), bytes.size());
    }

private Q_SLOTS:
    void filePath_data();
    void filePath();
    void folderWithAndWithoutSeparator();
    void emptyFolderReadsWorkingDirectory();
    void fields_data();
    void fields();
    void sampleRoute();
    void failures_data();
    void failures();
    void failureMessages_data();
    void failureMessages();
    void openQuoteIsNamed_data();
    void openQuoteIsNamed();
    void shorterFileAfterLonger();
    void rowQueriesOutsideTable_data();
    void rowQueriesOutsideTable();
    void vistaReadsNothing();
};

// The joined path uses a backslash on every platform, and the route number loses its leading
// zeros: "00012" in "data" becomes data\12tp.csv.
void TestAnnouncements::filePath_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("expected");
    QTest::newRow("leading zeros dropped, separator added") << "data" << "00012" << "data\\12tp.csv";
    QTest::newRow("separator already there") << "data\\" << "12" << "data\\12tp.csv";
    QTest::newRow("empty folder gives a bare name") << "" << "00012" << "12tp.csv";
    QTest::newRow("folder with blanks") << "C:\\bus data" << "307" << "C:\\bus data\\307tp.csv";
}

void TestAnnouncements::filePath() {
    QFETCH(QString, folder);
    QFETCH(QString, route);
    QFETCH(QString, expected);
    QCOMPARE(announcementFilePath(folder, route), expected);
}

void TestAnnouncements::folderWithAndWithoutSeparator() {
    write("12tp.csv", sj(QStringLiteral("次は、市役所前です。,1,1\r\n次は、桜川です。,0,2\r\n")));
    // Both forms lead to a path with a backslash before the file name, which must open on a system
    // whose own separator is a slash too.
    for (const QString& folder : {m_dir.path(), m_dir.path() + QLatin1Char('\\')}) {
        AnnouncementData data;
        const TapeLoadResult r = TapeLoad(data.table, QStringLiteral("Debian GNU/Linux 12 (bookworm)"), folder, QStringLiteral("00012"));
        QVERIFY2(r.ok(), qPrintable(folder));
        QCOMPARE(data.table.Count, 2);
        QCOMPARE(data.table.Text(2), QStringLiteral("次は、桜川です。"));
    }
}

void TestAnnouncements::emptyFolderReadsWorkingDirectory() {
    write("7tp.csv", sj(QStringLiteral("終点です。,0,0\r\n")));
    const QString before = QDir::currentPath();
    // The working directory belongs to the whole process. Between this call and the one restoring
    // it there must be no check macro, since a failing one returns at once and would leave later
    // tests in the wrong folder.
    QVERIFY(QDir::setCurrent(m_dir.path()));
    AnnouncementTable table;
    const TapeLoadResult r = loadAnnouncementFile(table, announcementFilePath(QString(), QStringLiteral("007")));
    QDir::setCurrent(before);
    QVERIFY(r.ok());
    QCOMPARE(rowsOf(table), QStringList{QStringLiteral("終点です。|0|0")});
}

// Each row gives the raw bytes of a file and the table they must produce. Samples with Japanese
// text go through sj(), while the pure ASCII ones are written as bytes directly.
void TestAnnouncements::fields_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("rows");

    QTest::newRow("plain line") << sj(QStringLiteral("次は、市役所前です。,1,2\r\n"))
                                << QStringList{QStringLiteral("次は、市役所前です。|1|2")};
    // Unquoted, the text would end at the first comma and the rest would shift into the flags.
    QTest::newRow("quoted text keeps its commas")
        << QByteArray("\"Next, Community Center, please.\",1,1\r\n")
        << QStringList{QStringLiteral("Next, Community Center, please.|1|1")};
    QTest::newRow("doubled quote inside quotes") << QByteArray("\"say \"\"hi\"\"\",0,0\r\n")
                                                 << QStringList{QStringLiteral("say \"hi\"|0|0")};
    // Blanks and tabs in front of a field are skipped for numbers and unquoted text alike; the
    // next rows show that blanks at the end go too, unless quotes enclose them.
    QTest::newRow("blanks before fields skipped") << QByteArray("  abc,  1,\t2\r\n")
                                                  << QStringList{QStringLiteral("abc|1|2")};
    QTest::newRow("blanks after unquoted text dropped") << QByteArray("abc   ,1,1\r\n")
                                                        << QStringList{QStringLiteral("abc|1|1")};
    QTest::newRow("blanks inside quotes kept") << QByteArray("\"  abc  \",1,1\r\n")
                                               << QStringList{QStringLiteral("  abc  |1|1")};
    QTest::newRow("text after the closing quote dropped") << QByteArray("\"abc\"def,1,1\r\n")
                                                          << QStringList{QStringLiteral("abc|1|1")};
    QTest::newRow("empty numeric fields read 0") << QByteArray("abc,,\r\n") << QStringList{QStringLiteral("abc|0|0")};
    QTest::newRow("trailing comma gives an empty last field") << QByteArray("abc,1,\r\n")
                                                              << QStringList{QStringLiteral("abc|1|0")};
    // The stream reads three fields per announcement whatever the lines say; the third row
    // exists (three lines) but the fields ran out, so it stays empty.
    QTest::newRow("short line borrows from the next")
        << sj(QStringLiteral("短い,1\r\n2\r\nb,0,3\r\n"))
        << QStringList{QStringLiteral("短い|1|2"), QStringLiteral("b|0|3"), QStringLiteral("|0|0")};
    // Text that is no number is not an error but reads as 0, so x gives 0 while the full-width １
    // gives 1. A number that is too large is an error, as failures_data() shows.
    QTest::newRow("non-numeric flag reads 0, full-width digits count")
        << sj(QStringLiteral("abc,x,１\r\n")) << QStringList{QStringLiteral("abc|0|1")};
    // These are the outermost values a flag can hold; one step beyond the lower one, -32769, is
    // among the failures.
    QTest::newRow("16-bit limits") << QByteArray("a,-32768,32767\r\n") << QStringList{QStringLiteral("a|-32768|32767")};
    // Halves go to the even neighbour: 1.5 becomes 2 and 2.5 becomes 2 as well, not 3.
    QTest::newRow("decimals round half to even") << QByteArray("a,1.5,2.5\r\n") << QStringList{QStringLiteral("a|2|2")};
    QTest::newRow("LF-only lines") << QByteArray("a,1,1\nb,0,2\n")
                                   << QStringList{QStringLiteral("a|1|1"), QStringLiteral("b|0|2")};
    QTest::newRow("CR-only lines") << QByteArray("a,1,1\rb,0,2\r")
                                   << QStringList{QStringLiteral("a|1|1"), QStringLiteral("b|0|2")};
    // The last line counts as an announcement even if no line end follows, so Count is 2 here.
    QTest::newRow("last line without line end") << QByteArray("a,1,1\r\nb,0,2")
                                                << QStringList{QStringLiteral("a|1|1"), QStringLiteral("b|0|2")};
    // An editor's final empty line must not cost the whole route its announcements.
    QTest::newRow("blank lines at the end are not announcements") << QByteArray("a,1,1\r\n\r\n  \r\n")
                                                                  << QStringList{QStringLiteral("a|1|1")};
    QTest::newRow("half-width katakana and kanji")
        << sj(QStringLiteral("ｺﾐｭﾆﾃｨｾﾝﾀｰ前～湯元,1,1\r\n")) << QStringList{QStringLiteral("ｺﾐｭﾆﾃｨｾﾝﾀｰ前～湯元|1|1")};
    // 表 is 0x95 0x5C: its second byte is "\" and must not be taken for anything.
    QTest::newRow("second byte that looks like ASCII") << sj(QStringLiteral("表示,0,1\r\n"))
                                                       << QStringList{QStringLiteral("表示|0|1")};
}

void TestAnnouncements::fields() {
    QFETCH(QByteArray, file);
    QFETCH(QStringList, rows);
    write("1tp.csv", file);
    AnnouncementTable table;
    // A value other than 0 makes the reset visible: a successful load must put Current back to 0.
    table.Current = 5;
    const TapeLoadResult r = loadAnnouncementFile(table, path("1tp.csv"));
    QVERIFY(r.ok());
    // Checked ahead of the rows because rowsOf() goes by Count, so a wrong count is reported as
    // such.
    QCOMPARE(table.Count, rows.size());
    QCOMPARE(rowsOf(table), rows);
    QCOMPARE(table.Current, 0);

    // The fuzz target reads from memory: the same bytes must read the same there.
    QBuffer buffer(&file);
    // The buffer works on the test's own copy of the bytes, which has to outlive it.
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    AnnouncementTable fromMemory;
    QVERIFY(readAnnouncementStream(fromMemory, buffer).ok());
    QCOMPARE(rowsOf(fromMemory), rows);
}

// Reads the sample file from the source tree, so an edit to that file can break the numbers here.
// Row 11 has commas inside its text, which survive only if the file quotes it.
void TestAnnouncements::sampleRoute() {
    AnnouncementTable table;
    QVERIFY(loadAnnouncementFile(table, QStringLiteral(ZELMORA_SOURCE_DIR "/data/12tp.csv")).ok());
    QCOMPARE(table.Count, 33);
    QCOMPARE(table.StepFlag(1), qint16(0));
    QCOMPARE(table.SoundFlag(1), qint16(2));
    QCOMPARE(table.Text(11), QStringLiteral("次は、ｺﾐｭﾆﾃｨｾﾝﾀｰ前です。Next, Community Center, please press the button."));
    QCOMPARE(table.SoundFlag(33), qint16(3));
}

// Each row states what is left in the table after a failed load. A file refused before reading
// leaves the old table whole; one that fails midway has already replaced it.
void TestAnnouncements::failures_data() {
    QTest::addColumn<QByteArray>("file");  // "<missing>" / "<folder>" for no readable file
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("current");
    QTest::addColumn<QStringList>("rows");

    // Must equal what eightLines() loads as, since this is the table in place before the failing
    // file.
    QStringList old;
    for (int i = 1; i <= 8; ++i)
        old << QStringLiteral("旧%1|1|%2").arg(i).arg(i % 4);
    // The previous route's table (8 rows, Current 3) is loaded before each row.
    QTest::newRow("missing file keeps the previous table")
        << QByteArray("<missing>") << int(TapeLoadStatus::OpenFailed) << 8 << 3 << old;
    QTest::newRow("folder of that name keeps the previous table")
        << QByteArray("<folder>") << int(TapeLoadStatus::OpenFailed) << 8 << 3 << old;
    // An empty file clears the rows but does not touch Current, which stays at 3 with a Count of
    // 0.
    QTest::newRow("empty file: no rows, Current untouched")
        << QByteArray() << int(TapeLoadStatus::Empty) << 0 << 3 << QStringList{};
    QTest::newRow("only blank lines count as empty")
        << QByteArray("\r\n  \r\n") << int(TapeLoadStatus::Empty) << 0 << 3 << QStringList{};
    // Count is already 4, from the number of lines, when 70000 exceeds the 16-bit limit of 32767.
    // Row 3 has its text but neither flag, and row 4 exists without having been filled.
    QTest::newRow("70000 in a flag: rows so far kept, Current at the failing row")
        << QByteArray("a,1,1\r\nb,0,2\r\nc,70000,1\r\nd,1,1\r\n") << int(TapeLoadStatus::NumberOutOfRange) << 4 << 3
        << QStringList{"a|1|1", "b|0|2", "c|0|0", "|0|0"};
    // The text and the step flag 1 were stored before the sound flag failed, so the first row is
    // kept half filled and Current names it.
    QTest::newRow("-32769 in the first row's sound flag")
        << QByteArray("a,1,-32769\r\nb,0,2\r\n") << int(TapeLoadStatus::NumberOutOfRange) << 2 << 1
        << QStringList{"a|1|0", "|0|0"};
    // The second announcement gets its text and step flag, then the file ends. The sound flag
    // keeps its 0.
    QTest::newRow("last announcement short of fields")
        << QByteArray("a,1,1\r\nb,1\r\n") << int(TapeLoadStatus::ShortAnnouncement) << 2 << 2
        << QStringList{"a|1|1", "b|1|0"};
    // Six fields on one line make two announcements for a table of one row.
    QTest::newRow("more announcements than lines")
        << QByteArray("a,1,1,b,0,0\r\n") << int(TapeLoadStatus::TooManyAnnouncements) << 1 << 2
        << QStringList{"a|1|1"};
    // The quote runs to the line end; what follows no longer lines up and runs short.
    QTest::newRow("unclosed quote")
        << QByteArray("\"abc,1,1\r\nb,0,2\r\n") << int(TapeLoadStatus::ShortAnnouncement) << 2 << 2
        << QStringList{"abc,1,1|0|0", "2|0|0"};
    // Refused before anything is read: the previous table stays.
    QTest::newRow("binary file (a NUL byte)")
        << QByteArray("a,1,1\r\n\x00\x01\x02,1,1\r\n", 15) << int(TapeLoadStatus::NotText) << 8 << 3 << old;
    QTest::newRow("UTF-16 text") << QByteArray("\xFF\xFE" "a\x00,\x001\x00", 8) << int(TapeLoadStatus::NotText) << 8 << 3 << old;
    // An announcement follows the newlines, so they are not the blank lines at the end that the
    // reader leaves out of its count.
    QTest::newRow("more lines than an announcement file may hold")
        << QByteArray(2 * (MaxAnnouncementLines + 1), '\n') + "a,1,1\r\n" << int(TapeLoadStatus::TooLarge) << 8 << 3 << old;
    // The first line is a valid announcement and the blanks alone reach the limit, so the file
    // exceeds it by that line. The whole file is refused and not its first row accepted.
    QTest::newRow("larger than an announcement file may be")
        << QByteArray("a,1,1\r\n") + QByteArray(MaxAnnouncementFileBytes, ' ') << int(TapeLoadStatus::TooLarge) << 8 << 3
        << old;
}

void TestAnnouncements::failureMessages_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("part");
    QTest::newRow("missing") << int(TapeLoadStatus::OpenFailed) << 0 << "12tp.csv がないか";
    QTest::newRow("number") << int(TapeLoadStatus::NumberOutOfRange) << 3 << "12tp.csv の 3 行目：数値が範囲";
    QTest::newRow("short") << int(TapeLoadStatus::ShortAnnouncement) << 2 << "2 行目：項目";
    QTest::newRow("binary") << int(TapeLoadStatus::NotText) << 1 << "テキストのファイルではありません";
    QTest::newRow("too large") << int(TapeLoadStatus::TooLarge) << 0 << "65535 行まで";
    QTest::newRow("loaded says nothing") << int(TapeLoadStatus::Loaded) << 0 << "";
}

void TestAnnouncements::failureMessages() {
    QFETCH(int, status);
    QFETCH(int, line);
    QFETCH(QString, part);
    // The result is put together by hand, so the wording is tested without a file that causes the
    // failure.
    TapeLoadResult r;
    r.status = TapeLoadStatus(status);
    r.line = line;
    const QString text = announcementLoadMessage(r, QStringLiteral("12tp.csv"));
    QVERIFY2(part.isEmpty() ? text.isEmpty() : text.contains(part), qPrintable(text));
}

void TestAnnouncements::openQuoteIsNamed_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("quoteLine");  // the line the message names for the open quote, 0 none
    // Reported as fields missing on line 2, with no word of the quote on line 1.
    QTest::newRow("quote opened on line 1") << QByteArray("\"abc,1,1\r\nb,0,2\r\n") << 1;
    QTest::newRow("quote opened in a later announcement")
        << QByteArray("a,1,1\r\n\"b,0,2\r\nc,0,0\r\n") << 2;
    // The same status without any quote: the message must not blame one.
    QTest::newRow("short without a quote") << QByteArray("a,1,1\r\nb,1\r\n") << 0;
}

void TestAnnouncements::openQuoteIsNamed() {
    QFETCH(QByteArray, file);
    QFETCH(int, quoteLine);
    write("9tp.csv", file);
    AnnouncementTable table;
    const TapeLoadResult r = loadAnnouncementFile(table, path("9tp.csv"));
    QCOMPARE(r.status, TapeLoadStatus::ShortAnnouncement);
    QCOMPARE(r.openQuoteLine, qint64(quoteLine));
    const QString text = announcementLoadMessage(r, QStringLiteral("9tp.csv"));
    const QString named = QStringLiteral("%1 行目で開いた引用符 \" が閉じていない").arg(quoteLine);
    // Comparing the two truth values tests both directions: the quote is named if there is one,
    // and with quoteLine 0 the sentence must be absent.
    QVERIFY2(text.contains(named) == (quoteLine > 0), qPrintable(text));
    // The general remark about missing fields stays in the message, whether or not an open quote
    // is named as well.
    QVERIFY2(text.contains(QStringLiteral("項目（文、送りフラグ、音フラグ）が足りません")), qPrintable(text));
}

void TestAnnouncements::failures() {
    QFETCH(QByteArray, file);
    QFETCH(int, status);
    QFETCH(int, count);
    QFETCH(int, current);
    QFETCH(QStringList, rows);

    // Each row starts from a loaded table with 8 rows, so that keeping, clearing and partly
    // replacing it can be told apart.
    write("8tp.csv", eightLines());
    AnnouncementTable table;
    QVERIFY(loadAnnouncementFile(table, path("8tp.csv")).ok());
    // Neither 0, the value after a good load, nor a row number that would pass unnoticed in the
    // untouched cases: those must still show 3.
    table.Current = 3;

    QString name = QStringLiteral("9tp.csv");
    QFile::remove(path(name));
    // The folder row leaves a directory under this name, which QFile::remove() does not delete.
    // Without both removals a later row could meet the remains of an earlier one.
    QDir(path(name)).removeRecursively();
    if (file == "<folder>")
        QVERIFY(QDir(m_dir.path()).mkdir(name));
    else if (file != "<missing>")
        write(name, file);

    const TapeLoadResult r = loadAnnouncementFile(table, path(name));
    QCOMPARE(int(r.status), status);
    QCOMPARE(table.Count, count);
    QCOMPARE(table.Current, current);
    QCOMPARE(rowsOf(table), rows);

    // The same bytes from memory (what the fuzz target reads) fail the same way.
    if (file == "<missing>" || file == "<folder>")
        return;
    QBuffer buffer(&file);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    // A new table is brought to the same starting state, because the first one has been changed by
    // the load above.
    AnnouncementTable fromMemory;
    QVERIFY(loadAnnouncementFile(fromMemory, path("8tp.csv")).ok());
    fromMemory.Current = 3;
    const TapeLoadResult m = readAnnouncementStream(fromMemory, buffer);
    QCOMPARE(int(m.status), status);
    // The line is not in the data table, so it is compared with the one from the file load: both
    // ways of reading must name the same place.
    QCOMPARE(m.line, r.line);
    QCOMPARE(fromMemory.Current, current);
    QCOMPARE(rowsOf(fromMemory), rows);
}

void TestAnnouncements::shorterFileAfterLonger() {
    write("8tp.csv", eightLines());
    write("5tp.csv", QByteArray("a,1,1\r\nb,1,1\r\nc,1,1\r\nd,1,1\r\ne,1,1\r\n"));
    AnnouncementTable table;
    QVERIFY(loadAnnouncementFile(table, path("8tp.csv")).ok());
    // Row 7 does not exist in the five-row file, so a Current carried over would point outside the
    // new table.
    table.Current = 7;
    QVERIFY(loadAnnouncementFile(table, path("5tp.csv")).ok());
    QCOMPARE(table.Count, 5);
    QCOMPARE(table.Current, 0);
    // Rows 6..8 of the old route must not show through.
    QCOMPARE(table.Text(6), QString());
    QCOMPARE(table.StepFlag(6), qint16(0));
}

// The table under test has two rows, which makes 3 the first row past the end. The largest 32-bit
// value shows that the range check itself doesn't overflow.
void TestAnnouncements::rowQueriesOutsideTable_data() {
    QTest::addColumn<int>("row");
    QTest::newRow("row 0") << 0;
    QTest::newRow("Count + 1") << 3;
    QTest::newRow("negative") << -1;
    QTest::newRow("largest 32-bit") << std::numeric_limits<qint32>::max();
}

void TestAnnouncements::rowQueriesOutsideTable() {
    QFETCH(int, row);
    // All flags in this file are other than 0 and both texts are filled, so a 0 or an empty text
    // can't have come from a neighbouring row.
    write("2tp.csv", QByteArray("a,1,1\r\nb,1,3\r\n"));
    AnnouncementTable table;
    QVERIFY(loadAnnouncementFile(table, path("2tp.csv")).ok());
    QCOMPARE(table.StepFlag(row), qint16(0));
    QCOMPARE(table.SoundFlag(row), qint16(0));
    QCOMPARE(table.Text(row), QString());
}

void TestAnnouncements::vistaReadsNothing() {
    // The file is present and valid, so the system name passed to TapeLoad is what makes it skip
    // reading; with a Debian name folderWithAndWithoutSeparator() loads such a file.
    write("12tp.csv", QByteArray("a,1,1\r\nb,1,1\r\n"));
    AnnouncementData data;
    data.SpeechAvailable = true;
    QCOMPARE(TapeLoad(data.table, QStringLiteral("Windows Vista"), m_dir.path(), QStringLiteral("12")).status,
             TapeLoadStatus::SkippedOnVista);
    // Skipping leaves the fresh table empty and is told apart from an empty file by its own
    // status.
    QCOMPARE(data.table.Count, 0);
}

QTEST_GUILESS_MAIN(TestAnnouncements)
#include "test_announcements.moc"
