// The settings file: its byte layout, a round trip of every field, damaged and short
// files, the atomic save and where the file lives.
#include <QtTest>

#include "core/settingsfile.h"
#include "text/sjis.h"

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

namespace {

// A record with every field off its default.
SettingsRecord everyFieldChanged() {
    SettingsRecord r;
    OptionValues& o = r.options;
    o.fareFolder = QStringLiteral("D:\\バス\\運賃");
    o.announcementFolder = QStringLiteral("C:\\bus data\\放送");
    LookOptions& l = o.look;
    l.labelsOn = 1;
    l.labelColor = {0x010203, 0x040506, 0x070809};
    l.labelStyle.index = 7;
    l.labelPad = 1;
    l.panelAssign.choose(1);
    l.panelKind = {OptionGroup<2>{1}, OptionGroup<2>{1}, OptionGroup<2>{1}};
    l.panelPath = {QStringLiteral("off.bmp"), QStringLiteral("on1 画像.gif"), QStringLiteral("on2.jpg")};
    l.digitBack = 0x111111;
    l.digitBase = 0x222222;
    l.digitLit = 0x333333;
    o.info = InfoDigitOptions{1, {3}, 1, 1, {4}, 1, {5}, 1, {149}, {23}};
    l.chimeiBack = 0x444444;
    l.chimeiFore = 0x555555;
    l.fontMode.index = 4;
    l.fontBold = 1;
    o.tsugiwaMode.index = 2;
    l.tsugiwaColor = 0x666666;
    l.tsugiwaFontMode.index = 3;
    l.tsugiwaBold = 1;
    SoundOptions& s = o.sound;
    s.routeSetting = QStringLiteral("route.wav");
    s.reset = QStringLiteral("key.mid");
    s.stepChoice.choose(SoundByData);
    s.stepPlaying.choose(PlaySync);
    s.stepFixed = QStringLiteral("step.wav");
    s.stepColumn.index = 24;
    s.step = {QStringLiteral("1.wav"), QStringLiteral("2.wav"), QStringLiteral("3.wav")};
    s.announceChoice.choose(SoundByData);
    s.announcePlaying.choose(PlayAsync);
    s.announceFixed = QStringLiteral("chime.wav");
    s.announce = {QStringLiteral("a.wav"), QStringLiteral("b.wav"), QStringLiteral("c.wav")};
    o.preview.previewOn = 1;
    o.preview.pluginPath = QStringLiteral("ticket.4SP");
    o.preview.dateMode.choose(DateFixed);
    o.preview.fixedDate = QStringLiteral("2026/12/24");
    r.ctrl = CtrlDataInfo{1, 300, 1200, 1, 1, 14400, 9000};
    r.form = FormInfo{1500, -300};
    for (size_t i = 0; i < r.CustColors.size(); ++i)
        r.CustColors[i] = qint32(0x100000 + i);
    for (size_t i = 0; i < r.cells.size(); ++i)
        r.cells[i] = DegitCellInfo{qint16(i % 4), qint16(i % 3), qint16(i % 5)};
    return r;
}

QMap<int, SettingsField> byNumber(const QByteArray& bytes) {
    QMap<int, SettingsField> m;
    for (const SettingsField& f : describeSettings(bytes))
        m[f.number] = f;
    return m;
}

}  // namespace

class TestSettingsFile : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;

private Q_SLOTS:
    void firstStartFileIs402Bytes();
    void fieldsFollowWithoutGaps_data();
    void fieldsFollowWithoutGaps();
    void japaneseTextIsCountAndShiftJis();
    void everyFieldRoundTrips();
    void everyTruncationStopsInside();
    void cellCountIsIgnored();
    void saveReplacesALongerFile();
    void failedSaveKeepsTheOldFile();
    void readMissingAndInvalidNames_data();
    void readMissingAndInvalidNames();
    void folderFallsBackToConfiguration();
};

void TestSettingsFile::firstStartFileIs402Bytes() {
    const QByteArray bytes = encodeSettings(firstStartRecord(QDate(2026, 12, 20)));
    QCOMPARE(bytes.size(), 402);
    // The last 244 bytes are sections 7 to 11: the control panel's state starts there.
    QCOMPARE(byNumber(bytes).value(66).offset, qint64(402 - 244));
    QCOMPARE(byNumber(bytes).value(65).value, QStringLiteral("\"2026/12/20\""));
    QCOMPARE(byNumber(bytes).value(3).value, QStringLiteral("1"));  // labels on
    QCOMPARE(byNumber(bytes).value(4).value, QStringLiteral("8454016 (0x80ff80)"));
}

void TestSettingsFile::fieldsFollowWithoutGaps_data() {
    QTest::addColumn<int>("field");
    QTest::addColumn<int>("size");
    QTest::newRow("field 3, a check") << 3 << 2;
    QTest::newRow("field 37, then the colour of 38") << 37 << 2;
    QTest::newRow("field 48, a list") << 48 << 2;
    QTest::newRow("field 60, a check") << 60 << 2;
    QTest::newRow("field 64, an option") << 64 << 2;
    QTest::newRow("field 66, InputMode") << 66 << 2;
    QTest::newRow("field 67, a slider") << 67 << 4;
}

void TestSettingsFile::fieldsFollowWithoutGaps() {
    QFETCH(int, field);
    QFETCH(int, size);
    const QMap<int, SettingsField> f = byNumber(encodeSettings(everyFieldChanged()));
    QCOMPARE(f.value(field + 1).offset - f.value(field).offset, qint64(size));
    // Section 4 is 22 bytes: from field 33 to the end of field 40.
    QCOMPARE(f.value(41).offset - f.value(33).offset, qint64(22));
}

void TestSettingsFile::japaneseTextIsCountAndShiftJis() {
    SettingsRecord r;
    r.options.fareFolder = QStringLiteral("運賃表");
    const QByteArray bytes = encodeSettings(r);
    QCOMPARE(bytes.left(2), QByteArray("\x06\x00", 2));
    QCOMPARE(bytes.mid(2, 6), sjis::encode(QStringLiteral("運賃表")).bytes);
}

void TestSettingsFile::everyFieldRoundTrips() {
    const SettingsRecord in = everyFieldChanged();
    const QByteArray bytes = encodeSettings(in);
    SettingsRecord out;
    const SettingsReadResult r = decodeSettings(bytes, out);
    QVERIFY(r.ok);
    QVERIFY(out == in);
    QCOMPARE(encodeSettings(out), bytes);
    // Every field differs from the defaults, so a field the codec forgot would show.
    QVERIFY(!(SettingsRecord{} == in));
}

void TestSettingsFile::everyTruncationStopsInside() {
    const SettingsRecord in = everyFieldChanged();
    const QByteArray bytes = encodeSettings(in);
    const SettingsRecord before = firstStartRecord(QDate(2026, 1, 1));
    for (qsizetype n = 0; n < bytes.size(); ++n) {
        SettingsRecord out = before;
        const SettingsReadResult r = decodeSettings(bytes.left(n), out);
        QVERIFY2(!r.ok, qPrintable(QString::number(n)));
        QCOMPARE(r.code, 62);
        QVERIFY(r.offset <= n);
        QVERIFY(!r.description.isEmpty());
        // The fields before the break are read, the last one is not.
        QCOMPARE(out.cells.back().FillZero, before.cells.back().FillZero);
        if (n > 2 + 2 * 9 + 2 + 2 * 7)
            QCOMPARE(out.options.fareFolder, in.options.fareFolder);
    }
}

void TestSettingsFile::cellCountIsIgnored() {
    QByteArray bytes = encodeSettings(everyFieldChanged());
    const qint64 at = byNumber(bytes).value(75 + 17).offset;
    bytes[at] = 3;
    SettingsRecord out;
    QVERIFY(decodeSettings(bytes, out).ok);
    QCOMPARE(out.cells, everyFieldChanged().cells);
}

void TestSettingsFile::saveReplacesALongerFile() {
    const QString path = m_dir.filePath(QStringLiteral("long.in4"));
    SettingsRecord r = everyFieldChanged();
    r.options.fareFolder = QString(300, QLatin1Char('x'));
    QVERIFY(writeSettingsFile(path, encodeSettings(r)).ok);
    r.options.fareFolder.clear();
    const QByteArray shorter = encodeSettings(r);
    QVERIFY(writeSettingsFile(path, shorter).ok);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), shorter);  // no stale bytes of the longer file
}

void TestSettingsFile::failedSaveKeepsTheOldFile() {
#ifdef Q_OS_UNIX
    const QString path = m_dir.filePath(QStringLiteral("keep.in4"));
    const QByteArray old = encodeSettings(firstStartRecord(QDate(2026, 1, 1)));
    QVERIFY(writeSettingsFile(path, old).ok);
    // A file system that takes no more than 100 bytes, as a full disk would.
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = 100;
    setrlimit(RLIMIT_FSIZE, &small);
    const SettingsWriteResult w = writeSettingsFile(path, encodeSettings(everyFieldChanged()));
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);
    QVERIFY(!w.ok);
    QVERIFY(w.code != 0 && !w.description.isEmpty());
    QVERIFY(settingsErrorMessage(w.code, w.description).startsWith(QStringLiteral("エラー Code:")));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), old);
    // And a folder that does not exist: nothing is written, the failure is told.
    QVERIFY(!writeSettingsFile(m_dir.filePath(QStringLiteral("no/such/x.in4")), old).ok);
#else
    QSKIP("needs a file size limit");
#endif
}

void TestSettingsFile::readMissingAndInvalidNames_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("no file") << "absent.in4";
    QTest::newRow("empty name") << "";
    QTest::newRow("a folder of that name") << "folder.in4";
}

void TestSettingsFile::readMissingAndInvalidNames() {
    QFETCH(QString, name);
    QDir(m_dir.path()).mkdir(QStringLiteral("folder.in4"));
    const SettingsFileRead r = readSettingsFile(name.isEmpty() ? name : m_dir.filePath(name));
    QCOMPARE(r.state, SettingsFileState::Missing);
    QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("absent.in4"))));
}

void TestSettingsFile::folderFallsBackToConfiguration() {
    QStandardPaths::setTestModeEnabled(true);
    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QCOMPARE(settingsFolderFor(m_dir.path()), m_dir.path());
    // A program folder that cannot be written (here: none at all) sends it to the user's
    // configuration folder, which is made when missing.
    QCOMPARE(settingsFolderFor(m_dir.filePath(QStringLiteral("installed/bin"))), config);
    QVERIFY(QFileInfo(config).isDir());
    // An installed program's bin/ (its prefix holds share/zelmora) that root may write
    // must not collect settings files either.
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("prefix/bin")));
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("prefix/share/zelmora")));
    QCOMPARE(settingsFolderFor(m_dir.filePath(QStringLiteral("prefix/bin"))), config);
}

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "test_settingsfile.moc"
