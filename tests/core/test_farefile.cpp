// SPDX-License-Identifier: GPL-3.0-or-later
// Fare table and fare data file loading.
#include <QtTest>

#include "core/farefile.h"
#include "core/paths.h"
#include "text/sjis.h"

namespace {

// A record whose values encode where they came from, so a mix-up of rows or columns shows.
FareRecordBytes record(int k, const QByteArray& name = {}) {
    FareRecordBytes r;
    // Only a null name gets the default text. An empty but non-null one, such as QByteArray(""),
    // is kept, and the "empty name" row of names_data depends on that.
    r.name = name.isNull() ? sjis::encode(QStringLiteral("停留所%1").arg(k)).bytes : name;
    r.ticket = static_cast<qint16>(k);
    // Record 5 holds 5001 to 5150. From record 33 on the numbers exceed qint16 and wrap: 33001
    // becomes -32535. Exact values are therefore checked only in low rows.
    for (int c = 0; c < FareValueColumns; ++c)
        r.values[c] = static_cast<qint16>(k * 1000 + c + 1);
    return r;
}

// Builds a well-formed file whose records are numbered from 1, as the table's rows are.
QByteArray route(int rows) {
    std::vector<FareRecordBytes> records;
    for (int k = 1; k <= rows; ++k)
        records.push_back(record(k));
    return encodeFareFile(records);
}

// Overwrites the count in the first two bytes, low byte first: 302 is 2E 01 and -1 is FF FF. The
// file must have at least two bytes. It is taken by value, so the caller's bytes stay as they
// were.
QByteArray withCount(QByteArray file, qint16 count) {
    file[0] = static_cast<char>(count & 0xFF);
    file[1] = static_cast<char>((static_cast<quint16>(count) >> 8) & 0xFF);
    return file;
}

}  // namespace

class TestFareFile : public QObject {
    Q_OBJECT
private:
    // Shared by the tests of this class, so files stay from one test to the next. A test that
    // needs certain content writes its file first.
    QTemporaryDir m_dir;
    // A failed check in here returns only from this helper. The test is marked as failed but its
    // caller runs on.
    void write(const QString& name, const QByteArray& bytes) {
        QFile f(m_dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), bytes.size());
    }

private Q_SLOTS:
    void setCell_data();
    void setCell();
    void routeNumber_data();
    void routeNumber();
    void filePath_data();
    void filePath();
    void folderWithBackslashesOpens();
    void emptyFolderReadsWorkingDirectory();
    void sampleRouteFolderIsTheLastResort_data();
    void sampleRouteFolderIsTheLastResort();
    void sections_data();
    void sections();
    void damagedFileKeepsPreviousRoute_data();
    void damagedFileKeepsPreviousRoute();
    void missingFileIsNotCreated();
    void shorterRouteClearsRowsAbove();
    void names_data();
    void names();
    void loadedTableEqualsOneWrittenCellByCell();
};

// The rows stand on both sides of each limit: 1 to 301 for rows, 1 to 152 for columns.
void TestFareFile::setCell_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("ok");
    QTest::newRow("first name") << 1 << 1 << true;
    QTest::newRow("last value of last row") << 301 << 152 << true;
    QTest::newRow("row 0") << 0 << 3 << false;
    QTest::newRow("row 302") << 302 << 3 << false;
    QTest::newRow("column 0") << 1 << 0 << false;
    QTest::newRow("column 153") << 1 << 153 << false;
}

void TestFareFile::setCell() {
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(bool, ok);
    FareTable t;
    const FareTable before = t;
    // Column 1 is the stop name and takes a text; the columns after it take numbers.
    const FareCellValue v = column == 1 ? FareCellValue(QStringLiteral("x")) : FareCellValue(qint16(7));
    QCOMPARE(t.setCell(row, column, v), ok);
    if (!ok) {
        // A refused write must leave the whole table as it was, not only the addressed cell.
        QVERIFY(t == before);
        return;
    }
    // Column 1 is read back by stopName. Value numbers start at cell column 3, because column 2
    // holds the ticket number, so cell 152 is read back as value 150.
    if (column == 1)
        QCOMPARE(t.stopName(row), QStringLiteral("x"));
    else
        QCOMPARE(t.value(row, column - 2), qint16(7));
}

void TestFareFile::routeNumber_data() {
    QTest::addColumn<QString>("digits");
    QTest::addColumn<QString>("number");
    QTest::newRow("leading zeros") << "00012" << "12";
    QTest::newRow("plain") << "12" << "12";
    QTest::newRow("307") << "00307" << "307";
    // No digits and only zeros both give "0", which is also the file name used in
    // emptyFolderReadsWorkingDirectory.
    QTest::newRow("empty reads as 0") << "" << "0";
    QTest::newRow("all zeros") << "000" << "0";
    QTest::newRow("inner zero kept") << "01020" << "1020";
}

void TestFareFile::routeNumber() {
    QFETCH(QString, digits);
    QFETCH(QString, number);
    QCOMPARE(routeNumberText(digits), number);
}

void TestFareFile::filePath_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("path");
    // Nothing is put in front of the name, so the path is relative to the working directory.
    QTest::newRow("empty folder: bare name") << "" << "12.hy3";
    QTest::newRow("separator added") << "C:\\bus\\data" << "C:\\bus\\data\\12.hy3";
    QTest::newRow("no second separator") << "C:\\bus\\data\\" << "C:\\bus\\data\\12.hy3";
}

void TestFareFile::filePath() {
    QFETCH(QString, folder);
    QFETCH(QString, path);
    // The digits go in as "00012" and the path has "12": fareFilePath drops the leading zeros
    // itself.
    QCOMPARE(fareFilePath(folder, QStringLiteral("00012")), path);
}

void TestFareFile::folderWithBackslashesOpens() {
    // Stored folder texts use "\"; they must open here too.
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("routes/east")));
    write(QStringLiteral("routes/east/307.hy3"), route(3));
    // toNativeSeparators leaves "/" alone where that is the native separator, so the replace makes
    // the text use backslashes on each platform.
    const QString folder = QDir::toNativeSeparators(m_dir.path()).replace(QLatin1Char('/'), QLatin1Char('\\')) +
                           QStringLiteral("\\routes\\east\\");
    DataIo io;
    const FareLoadResult r = LoadFareFile(io, folder, QStringLiteral("00307"), 1);
    QVERIFY2(r.ok(), qPrintable(r.message));
    QCOMPARE(io.route.DataCount, qint16(3));
    // Without its last backslash the folder must still open, which covers both forms of a stored
    // folder.
    QVERIFY(LoadFareFile(io, folder.chopped(1), QStringLiteral("307"), 1).ok());
}

void TestFareFile::emptyFolderReadsWorkingDirectory() {
    write(QStringLiteral("0.hy3"), route(2));
    // The working directory belongs to the whole process. It is put back right after the load and
    // before the checks, because a failed check returns from the function.
    const QString old = QDir::currentPath();
    QDir::setCurrent(m_dir.path());
    DataIo io;
    // An empty folder and empty digits together must read 0.hy3 from the working directory.
    const FareLoadResult r = LoadFareFile(io, QString(), QString(), 1);
    QDir::setCurrent(old);
    QVERIFY2(r.ok(), qPrintable(r.message));
    QCOMPARE(io.table.stopName(2), QStringLiteral("停留所2"));
}

// The folder column holds short names. The test turns "a" and "b" into full paths and compares
// other texts as they stand.
void TestFareFile::sampleRouteFolderIsTheLastResort_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<bool>("inWorkingFolder");
    QTest::addColumn<QStringList>("samplesHoldingIt");
    QTest::addColumn<QString>("folder");
    // An installed program started from a menu runs in the home folder: the sample route
    // must still be found there.
    QTest::newRow("empty option, only in a sample folder") << "" << false << QStringList{"b"} << "b";
    // The order of the list decides: with the file in both folders, a comes before b.
    QTest::newRow("first sample folder that has it") << "" << false << QStringList{"a", "b"} << "a";
    // A route of the user's in the working folder must not be shadowed by the sample.
    QTest::newRow("in the working folder too") << "" << true << QStringList{"a"} << "";
    // A folder chosen in the options is never second-guessed, even when the file is missing.
    QTest::newRow("folder option set") << "routes" << false << QStringList{"a"} << "routes";
    // Without a match the result is empty, the same as for a file in the working folder.
    QTest::newRow("nowhere: the missing-file message names the bare name") << "" << false << QStringList{} << "";
}

void TestFareFile::sampleRouteFolderIsTheLastResort() {
    QFETCH(QString, option);
    QFETCH(bool, inWorkingFolder);
    QFETCH(QStringList, samplesHoldingIt);
    QFETCH(QString, folder);
    // A new folder for each row, since files left over from the row before would change the
    // choice.
    QTemporaryDir dir;
    const QDir root(dir.path());
    for (const char* name : {"work", "a", "b"})
        QVERIFY(root.mkpath(QString::fromLatin1(name)));
    // An empty file is enough here, as the choice is tested without loading the route.
    const auto touch = [&](const QString& sub) {
        QFile f(root.filePath(sub + QStringLiteral("/12.hy3")));
        QVERIFY(f.open(QIODevice::WriteOnly));
    };
    if (inWorkingFolder)
        touch(QStringLiteral("work"));
    for (const QString& s : samplesHoldingIt)
        touch(s);
    const QString old = QDir::currentPath();
    // The search looks for the bare name in the working directory, so this must be set before
    // routeFolderFor runs and put back before the comparison.
    QDir::setCurrent(root.filePath(QStringLiteral("work")));
    const QString chosen = routeFolderFor(option, QStringLiteral("12.hy3"), {root.filePath("a"), root.filePath("b")});
    QDir::setCurrent(old);
    const QString expected = folder == QLatin1String("a") || folder == QLatin1String("b") ? root.filePath(folder) : folder;
    QCOMPARE(chosen, expected);
}

// The start section must have at least one row after it: with 5 rows, 4 is the last one allowed.
void TestFareFile::sections_data() {
    QTest::addColumn<int>("section");
    QTest::addColumn<int>("status");
    QTest::newRow("section 1") << 1 << int(FareLoadStatus::Loaded);
    QTest::newRow("section 4 of 5") << 4 << int(FareLoadStatus::Loaded);
    // Row 5 exists, but the last row can never be the start.
    QTest::newRow("section 5 of 5") << 5 << int(FareLoadStatus::SectionTooLarge);
    QTest::newRow("section 300") << 300 << int(FareLoadStatus::SectionTooLarge);
}

void TestFareFile::sections() {
    QFETCH(int, section);
    QFETCH(int, status);
    write(QStringLiteral("5.hy3"), route(5));
    DataIo io;
    const FareLoadResult r = LoadFareFile(io, m_dir.path(), QStringLiteral("5"), section);
    QCOMPARE(int(r.status), status);
    if (r.ok()) {
        // Sections count from 1 and DataIndex from 0, so section 4 gives 3.
        QCOMPARE(io.route.DataIndex, qint16(section - 1));
        QCOMPARE(io.route.DataCount, qint16(5));
        // The last value of the last row. It is right only if each record before it was read with
        // its proper length.
        QCOMPARE(io.table.value(5, 150), qint16(5150));
        QCOMPARE(io.table.ticketNumber(4), qint16(4));
    } else {
        QCOMPARE(r.message, fareSectionMessage());
    }
}

// An empty message column means that the wording is not compared, only that there is some text.
void TestFareFile::damagedFileKeepsPreviousRoute_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    const QByteArray five = route(5);
    QTest::newRow("empty file") << QByteArray() << int(FareLoadStatus::GeneralError) << QString();
    // The count takes two bytes, so one byte is too short even for that.
    QTest::newRow("one byte") << QByteArray("\x05", 1) << int(FareLoadStatus::GeneralError) << QString();
    // The count is 0 although five records follow. The count decides, and the route is reported as
    // empty.
    QTest::newRow("count 0") << withCount(five, 0) << int(FareLoadStatus::EmptyRoute) << fareEmptyRouteMessage();
    // A negative count fails the section check before the empty-route check could.
    QTest::newRow("count -1") << withCount(five, -1) << int(FareLoadStatus::SectionTooLarge) << fareSectionMessage();
    // The 302 records are really there, so the file is complete. It fails because the table has
    // only 301 rows.
    QTest::newRow("count 302") << withCount(route(302), 302) << int(FareLoadStatus::GeneralError) << QString();
    // A forged huge count must not make the reader allocate or read past the end.
    QTest::newRow("count 32767, five records") << withCount(five, 32767) << int(FareLoadStatus::GeneralError)
                                               << QString();
    QTest::newRow("truncated record") << five.left(five.size() - 1) << int(FareLoadStatus::GeneralError) << QString();
    // The count promises one record more than the file holds, so reading runs out at the sixth.
    QTest::newRow("count 6, five records") << withCount(five, 6) << int(FareLoadStatus::GeneralError) << QString();
    QByteArray longName = route(1);
    // Bytes 2 and 3 follow the count and hold the length of the first name. FF FF makes it 65535,
    // far more than the file contains.
    longName[2] = '\xFF';
    longName[3] = '\xFF';
    // With one row, section 1 already fails the section check, so the bad length is not what gets
    // reported. This fixes the order: the section is checked before the records are read.
    QTest::newRow("name length past the end") << withCount(longName, 1) << int(FareLoadStatus::SectionTooLarge)
                                              << fareSectionMessage();
    QByteArray longName2 = route(2);
    longName2[2] = '\xFF';
    longName2[3] = '\xFF';
    // Two rows let section 1 pass, so the reader reaches the bad length and must stop there.
    QTest::newRow("name length past the end, 2 rows") << longName2 << int(FareLoadStatus::GeneralError) << QString();
}

void TestFareFile::damagedFileKeepsPreviousRoute() {
    QFETCH(QByteArray, file);
    QFETCH(int, status);
    QFETCH(QString, message);

    write(QStringLiteral("40.hy3"), route(40));
    write(QStringLiteral("9.hy3"), file);
    DataIo io;
    // A good load comes first, so that there is a route to lose. Section 7 makes DataIndex 6,
    // which differs from the 0 that section 1 of the second load would set.
    QVERIFY(LoadFareFile(io, m_dir.path(), QStringLiteral("40"), 7).ok());
    const DataIo before = io;

    const FareLoadResult r = LoadFareFile(io, m_dir.path(), QStringLiteral("9"), 1);
    QCOMPARE(int(r.status), status);
    QVERIFY(!r.message.isEmpty());
    if (!message.isEmpty())
        QCOMPARE(r.message, message);
    // The table, the count and the index must all survive. A loader that filled the table while
    // still reading would fail here on the files that break off halfway.
    QVERIFY(io.table == before.table);
    QCOMPARE(io.route.DataCount, qint16(40));
    QCOMPARE(io.route.DataIndex, qint16(6));
}

void TestFareFile::missingFileIsNotCreated() {
    DataIo io;
    const FareLoadResult r = LoadFareFile(io, m_dir.path(), QStringLiteral("00404"), 1);
    QCOMPARE(int(r.status), int(FareLoadStatus::Missing));
    QCOMPARE(r.message, QStringLiteral("指定した系統のデータがありません..."));
    // QFile creates a file when it is opened for writing, so the loader must open it for reading
    // only.
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("404.hy3"))));
    QCOMPARE(io.route.DataCount, qint16(0));
}

void TestFareFile::shorterRouteClearsRowsAbove() {
    write(QStringLiteral("40.hy3"), route(40));
    write(QStringLiteral("10.hy3"), route(10));
    DataIo io;
    // Fills rows 1 to 40, so that the second load has old rows to clear.
    QVERIFY(LoadFareFile(io, m_dir.path(), QStringLiteral("40"), 1).ok());
    QVERIFY(LoadFareFile(io, m_dir.path(), QStringLiteral("10"), 2).ok());
    QCOMPARE(io.route.DataCount, qint16(10));
    QCOMPARE(io.route.DataIndex, qint16(1));
    QCOMPARE(io.table.stopName(10), QStringLiteral("停留所10"));
    // Runs from 11 to the last row. Rows 11 to 40 held the longer route, and without clearing they
    // would show up as stops of the shorter one.
    for (int k = 11; k <= FareRowCount; ++k)
        QVERIFY2(io.table.row(k) == FareRow{}, qPrintable(QString::number(k)));
}

void TestFareFile::names_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::newRow("empty name") << QByteArray("") << QString();
    QTest::newRow("double-byte") << sjis::encode(u"県立総合医療センター入口"_qs).bytes << u"県立総合医療センター入口"_qs;
    // Half-width katakana take one byte each and the last character two, 91 4F, so both widths
    // meet in one name.
    QTest::newRow("half-width katakana") << QByteArray("\xBA\xD0\xAD\xC6\xC3\xA8\xBE\xDD\xC0\xB0\x91\x4F")
                                         << u"ｺﾐｭﾆﾃｨｾﾝﾀｰ前"_qs;
    // 81 60 must become the full-width tilde U+FF5E, as in Windows code page 932. Other Shift_JIS
    // tables give the wave dash U+301C, which looks alike but compares as different.
    QTest::newRow("tilde") << QByteArray("\x91\xE5\x81\x60\x93\x92") << u"大～湯"_qs;
    // A0 is not a character of its own and does not start one. It is replaced by U+FFFD and the
    // load still succeeds.
    QTest::newRow("broken byte shows, loads") << QByteArray("A\xA0") << u"A\uFFFD"_qs;
    // 32767 characters of two bytes make 65534, and the "A" brings it to 65535, the largest length
    // two bytes can hold. A length read as signed would fail here.
    QTest::newRow("longest name") << sjis::encode(QString(32767, QChar(0x99C5))).bytes + 'A'
                                  << QString(32767, QChar(0x99C5)) + u'A';
    // 89 77 is one whole character, while 91 needs a second byte that the name does not have. The
    // decoder must stop at the end of the name and give one U+FFFD.
    QTest::newRow("lead byte cut off at the end") << QByteArray("\x89\x77\x91") << u"駅\uFFFD"_qs;
}

void TestFareFile::names() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    // The second record is needed twice over: section 1 requires a row after it, and its name
    // shows that the reader went on at the right place after a name of this length.
    write(QStringLiteral("2.hy3"), encodeFareFile({record(1, bytes), record(2)}));
    DataIo io;
    QVERIFY(LoadFareFile(io, m_dir.path(), QStringLiteral("2"), 1).ok());
    QCOMPARE(io.table.stopName(1), name);
    QCOMPARE(io.table.stopName(2), QStringLiteral("停留所2"));
    QCOMPARE(io.table.value(1, 1), qint16(1001));
    // The name is reached in two ways, through stopName and through the row, and both must give
    // the same text.
    QCOMPARE(io.table.row(1).name, name);
}

void TestFareFile::loadedTableEqualsOneWrittenCellByCell() {
    // The load keeps each name as the file's bytes until it is read: the table reads and
    // compares as one written through SetFareCell, and a name written later replaces it.
    write(QStringLiteral("3.hy3"), route(3));
    DataIo io;
    QVERIFY(LoadFareFile(io, m_dir.path(), QStringLiteral("3"), 1).ok());
    FareTable byCells;
    for (int k = 1; k <= 3; ++k) {
        const FareRecordBytes r = record(k);
        QVERIFY(byCells.setCell(k, 1, sjis::decode(r.name)));
        QVERIFY(byCells.setCell(k, 2, r.ticket));
        // Values go to cell columns 3 to 152, while the array counts from 0, hence c - 1.
        for (int c = 1; c <= FareValueColumns; ++c)
            QVERIFY(byCells.setCell(k, 2 + c, r.values[size_t(c - 1)]));
    }
    QVERIFY(io.table == byCells);
    QVERIFY(byCells.setCell(2, 1, QStringLiteral("中町")));
    // Only one table has the new name so far. The comparison must see the difference even though
    // the other still holds its name as bytes.
    QVERIFY(!(io.table == byCells));
    QVERIFY(io.table.setCell(2, 1, QStringLiteral("中町")));
    QCOMPARE(io.table.stopName(2), QStringLiteral("中町"));
    QVERIFY(io.table == byCells);
    // The opposite direction: bytes set after a text must replace that text.
    QVERIFY(io.table.setStopNameBytes(2, sjis::encode(QStringLiteral("停留所2")).bytes));
    QCOMPARE(io.table.stopName(2), QStringLiteral("停留所2"));
    // Row 0 and the row after the last one are refused, as setCell refuses them.
    QVERIFY(!io.table.setStopNameBytes(0, "A"));
    QVERIFY(!io.table.setStopNameBytes(FareRowCount + 1, "A"));
    // A cleared table must equal a new one, with no name bytes left behind from the load.
    io.table.clear();
    QVERIFY(io.table == FareTable());
}

// Starts without an application object, so code tested here must not depend on one.
QTEST_APPLESS_MAIN(TestFareFile)
#include "test_farefile.moc"
