// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file: its byte layout, a round trip of every field, the extension block,
// damaged and short files, editing a field as the tools do, the atomic save and where the
// file lives.
#include <QtTest>

#include "core/settingsfile.h"
#include "text/sjis.h"

#include <optional>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

namespace {

// A record with every field off its default.
SettingsRecord everyFieldChanged() {
    // Values sit off the defaults and mostly differ between neighbours, so two fields swapped by
    // the codec show up in a comparison. Tests that need a file without the extension block pass
    // the result through standardPart() first.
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
    // The initialiser is positional, so the values follow the declaration order of
    // InfoDigitOptions. Inner braces are the single-choice groups; a member inserted in the struct
    // shifts every value after it.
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
    // Each colour gets its own number, 0x100000, 0x100001 and so on, so a list read one place too
    // early or late cannot compare equal.
    for (size_t i = 0; i < r.CustColors.size(); ++i)
        r.CustColors[i] = qint32(0x100000 + i);
    // The three remainders run with different periods, so neighbouring cells differ. The last of
    // the 24 cells, i = 23, gets {3, 2, 3}.
    for (size_t i = 0; i < r.cells.size(); ++i)
        r.cells[i] = DegitCellInfo{qint16(i % 4), qint16(i % 3), qint16(i % 5)};
    o.tickets = TicketOptions{TicketLayout::Cells36, 9};
    // Shift runs 1, 2, 3 and FillZero runs from -1 down to -24. The negative numbers show that the
    // extension keeps the sign of its 16-bit values.
    for (size_t i = 0; i < r.moreCells.size(); ++i)
        r.moreCells[i] = DegitCellInfo{qint16(i % 3 + 1), qint16(i % 4), qint16(-1 - int(i))};
    o.drive = DriveOptions{4, 1, 45, 90};
    o.control.enabled = 1;
    o.bilingual = BilingualOptions{1, 1, 7, u"Next, {name_en}."_qs, u"To {headsign_en}."_qs};
    return r;
}

// CRC-32 as zlib computes it, written apart from the program's.
quint32 zlibCrc32(const QByteArray& bytes) {
    // The register starts with all bits set and is inverted at the end. Each byte is folded into
    // the low end and shifted out over eight steps, with the polynomial in its bit-reversed form,
    // as zlib does it. If the program's checksum were used here instead, an error in it would
    // cancel itself out in the tests.
    quint32 crc = 0xFFFFFFFF;
    for (char c : bytes) {
        // The cast to uchar matters where char is signed: without it a byte such as 0xFF would
        // widen to 0xFFFFFFFF and disturb the upper 24 bits of the register.
        crc ^= uchar(c);
        for (int k = 0; k < 8; ++k)
            crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
    }
    return ~crc;
}

// The value is narrowed to 16 bits and keeps its two's complement form, so le16(-1) gives FF FF.
// The tests use this to forge a negative layout or negative seconds.
QByteArray le16(int v) {
    QByteArray b(2, 0);
    qToLittleEndian(qint16(v), b.data());
    return b;
}

// The parameter is 64 bits wide so that a forged length of 0xFFFFFFFF arrives as 4294967295 and
// not as -1, which block() takes to mean "use the real size".
QByteArray le32(qint64 v) {
    QByteArray b(4, 0);
    qToLittleEndian(quint32(v), b.data());
    return b;
}

// An extension block as the file layout describes it: tag, version, length, payload and
// the CRC-32 of all before it (or `crc` when given).
QByteArray block(const QByteArray& payload, const QByteArray& tag = "ZMEX", int version = 1, qint64 length = -1,
                 std::optional<quint32> crc = std::nullopt) {
    // A negative length stands for the payload's own size. The header takes 4 + 2 + 4 = 10 bytes,
    // so a version-1 block of 148 payload bytes is 158 bytes long before its checksum and 162 with
    // it.
    QByteArray b = tag + le16(version) + le32(length < 0 ? payload.size() : length) + payload;
    // The checksum covers the tag, version and length as well as the payload. A block forged with
    // a wrong tag, version or length therefore still carries a matching checksum, and a test of it
    // reaches the check it is meant for.
    return b + le32(crc ? *crc : zlibCrc32(b));
}

// The payload of version 1: layout, page seconds, cells 25..48 (each Shift 1, ZeroMode 2,
// FillZero 3).
QByteArray payload(int layout, int seconds) {
    // Two 16-bit values and 24 cells of three 16-bit values make 4 + 24 * 6 = 148 bytes. Layout
    // and seconds are not checked here, so callers can pass values the program must refuse or
    // correct.
    QByteArray p = le16(layout) + le16(seconds);
    for (int i = 0; i < MaxPanelCells - SettingsCellCount; ++i)
        p += le16(1) + le16(2) + le16(3);
    return p;
}

// The payload of version 2: version 1's, then the drive's four values and the control
// socket's switch.
QByteArray payload2(int layout, int seconds, const DriveOptions& d, int control) {
    // Five 16-bit values follow version 1's 148 bytes, which makes 158. The order is part of the
    // file format: speed, soon, soon seconds, interval, control.
    return payload(layout, seconds) + le16(d.speed) + le16(d.soon) + le16(d.soonSeconds) + le16(d.intervalSeconds) +
           le16(control);
}

// The record without its extension: what sections 1 to 11 hold.
SettingsRecord standardPart(SettingsRecord r) {
    // Assigning {} puts each part back to its default. The encoder writes a block when one of
    // these parts is off its default, so encoding the result gives a file that ends with section
    // 11.
    r.options.tickets = {};
    r.options.drive = {};
    r.options.control = {};
    r.options.bilingual = {};
    r.moreCells = {};
    return r;
}

// Keys are the 1-based field numbers, so lastKey() tells how far the dump went. A number that is
// absent gives a default-made field from value(), not an error, and a number met twice keeps the
// later field.
QMap<int, SettingsField> byNumber(const QList<SettingsField>& fields) {
    QMap<int, SettingsField> m;
    for (const SettingsField& f : fields)
        m[f.number] = f;
    return m;
}

QMap<int, SettingsField> byNumber(const QByteArray& bytes) { return byNumber(describeSettings(bytes)); }

// These numbers are what users and tools type, so a new field has to be added after the last one.
// Each block version continues the count where the one before it stopped.
constexpr int FirstExtensionField = 165;  // after section 11's 164 fields
// Layout is 165 and page seconds 166, then 24 cells with three numbers each: 165 + 1 + 72 = 238.
constexpr int LastV1Field = FirstExtensionField + 1 + 3 * (MaxPanelCells - SettingsCellCount);  // 238
constexpr int FirstV2Field = LastV1Field + 1;
constexpr int LastV2Field = FirstV2Field + 4;  // 243
// Version 3 adds five fields, 244 to 248: the line, the speech, the line's seconds and the two
// templates.
constexpr int FirstV3Field = LastV2Field + 1;
constexpr int LastField = FirstV3Field + 4;  // 248

}  // namespace

// The test tables hold values of these types in their columns, for which Qt needs a metatype. The
// macro has to stand at global scope, outside the unnamed namespace above.
Q_DECLARE_METATYPE(TicketOptions)
Q_DECLARE_METATYPE(DriveOptions)
Q_DECLARE_METATYPE(BilingualOptions)

class TestSettingsFile : public QObject {
    Q_OBJECT
private:
    // One folder serves all the tests of a run and is removed with the object. Each test that
    // writes uses a file name of its own, and absent.in4 must not be created by any of them.
    QTemporaryDir m_dir;

private Q_SLOTS:
    void firstStartFileIs402Bytes();
    // Qt Test pairs slots by name: the one ending in _data fills a table, and the slot without
    // that ending then runs once for each row.
    void fieldsFollowWithoutGaps_data();
    void fieldsFollowWithoutGaps();
    void japaneseTextIsCountAndShiftJis();
    void everyFieldRoundTrips();
    void everyTruncationStopsInside();
    void cellCountIsIgnored();
    void extensionRoundTrips_data();
    void extensionRoundTrips();
    void extensionIsTheDocumentedBytes();
    void damagedExtensionReadsAsDefaults_data();
    void damagedExtensionReadsAsDefaults();
    void bilingualBlock_data();
    void bilingualBlock();
    void fieldsHaveOneNumberAndOneName();
    void setField_data();
    void setField();
    void saveReplacesALongerFile();
    void failedSaveKeepsTheOldFile();
    void readMissingAndInvalidNames_data();
    void readMissingAndInvalidNames();
    void folderFallsBackToConfiguration();
};

void TestSettingsFile::firstStartFileIs402Bytes() {
    // The date is passed in rather than taken from the clock, so the bytes are the same on every
    // run and field 65 can be compared with a fixed text.
    const QByteArray bytes = encodeSettings(firstStartRecord(QDate(2026, 12, 20)));
    // The exact size also shows that default options write no extension block, since the smallest
    // one would add 162 bytes.
    QCOMPARE(bytes.size(), 402);
    // The last 244 bytes are sections 7 to 11: the control panel's state starts there.
    QCOMPARE(byNumber(bytes).value(66).offset, qint64(402 - 244));
    QCOMPARE(byNumber(bytes).value(65).value, QStringLiteral("\"2026/12/20\""));
    QCOMPARE(byNumber(bytes).value(3).value, QStringLiteral("1"));  // labels on
    // Colours are dumped in decimal with the hexadecimal form behind: 0x80ff80 is 128 * 65536 +
    // 255 * 256 + 128 = 8454016.
    QCOMPARE(byNumber(bytes).value(4).value, QStringLiteral("8454016 (0x80ff80)"));
}

void TestSettingsFile::fieldsFollowWithoutGaps_data() {
    QTest::addColumn<int>("field");
    QTest::addColumn<int>("size");
    QTest::newRow("field 3, a check") << 3 << 2;
    // A 2-byte field in front of a 4-byte colour is the place where a writer that aligns its
    // values would slip in two bytes of padding.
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
    // A field's size is measured as the distance to the start of the next one, so padding between
    // the two would count too and fail the row.
    QCOMPARE(f.value(field + 1).offset - f.value(field).offset, qint64(size));
    // Section 4 is 22 bytes: from field 33 to the end of field 40.
    QCOMPARE(f.value(41).offset - f.value(33).offset, qint64(22));
}

void TestSettingsFile::japaneseTextIsCountAndShiftJis() {
    SettingsRecord r;
    r.options.fareFolder = QStringLiteral("運賃表");
    const QByteArray bytes = encodeSettings(r);
    // The count is in bytes, not characters: three kanji of two bytes each give 6, stored low byte
    // first. The explicit length 2 is needed because the second byte is zero and would otherwise
    // end the literal.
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
    // Encoding the decoded record again must give the same bytes. This also covers anything the
    // record's own comparison might pass over.
    QCOMPARE(encodeSettings(out), bytes);
    // Every field differs from the defaults, so a field the codec forgot would show.
    QVERIFY(!(SettingsRecord{} == in));
}

void TestSettingsFile::everyTruncationStopsInside() {
    const SettingsRecord in = everyFieldChanged();
    const QByteArray bytes = encodeSettings(in);
    // The record has bilingual values, so its block is of the newest version. Taking that block's
    // size off the file leaves the length of sections 1 to 11.
    const qsizetype standard = bytes.size() - settingsExtensionSize(SettingsExtensionVersion);
    // The target starts with values other than those in the file, so a field that was read can be
    // told from one that was left alone. The layout is Pages here and Cells36 in the file.
    SettingsRecord before = firstStartRecord(QDate(2026, 1, 1));
    before.options.tickets.layout = TicketLayout::Pages;
    // Every length from 0 up to one byte short of section 11's end must fail. That includes a cut
    // inside a text's count or in the middle of a number.
    for (qsizetype n = 0; n < standard; ++n) {
        SettingsRecord out = before;
        const SettingsReadResult r = decodeSettings(bytes.left(n), out);
        QVERIFY2(!r.ok, qPrintable(QString::number(n)));
        QCOMPARE(r.code, 62);
        // The reported offset may equal n, when the missing field would have started right at the
        // end, but it may not lie beyond the bytes there are.
        QVERIFY(r.offset <= n);
        QVERIFY(!r.description.isEmpty());
        // The fields before the break are read, the last one is not, nor the extension.
        QCOMPARE(out.cells.back().FillZero, before.cells.back().FillZero);
        QCOMPARE(out.options.tickets, before.options.tickets);
        // The limit is 36 bytes and lies well past the first text, which takes 2 bytes of count
        // and 12 of Shift-JIS. From there on the fare folder must have been read, even though the
        // file as a whole fails.
        if (n > 2 + 2 * 9 + 2 + 2 * 7)
            QCOMPARE(out.options.fareFolder, in.options.fareFolder);
    }
    // A cut in the extension block loses only the block.
    for (qsizetype n = standard; n < bytes.size(); ++n) {
        SettingsRecord out = before;
        const SettingsReadResult r = decodeSettings(bytes.left(n), out);
        QVERIFY2(r.ok, qPrintable(QString::number(n)));
        QCOMPARE(r.extension, n == standard ? SettingsExtension::None : SettingsExtension::Ignored);
        // The extension's options must be back at their defaults, not at what the record held
        // before: the Pages layout set in `before` has to be gone.
        QVERIFY(out == standardPart(in));
    }
}

void TestSettingsFile::cellCountIsIgnored() {
    QByteArray bytes = encodeSettings(everyFieldChanged());
    // The custom colours end at field 91, so 75 + 17 = 92 is the count in front of the cells.
    // Changing its low byte turns the stored 24 into 3, and the reader must still take all 24
    // cells.
    const qint64 at = byNumber(bytes).value(75 + 17).offset;
    bytes[at] = 3;
    SettingsRecord out;
    QVERIFY(decodeSettings(bytes, out).ok);
    QCOMPARE(out.cells, everyFieldChanged().cells);
}

void TestSettingsFile::extensionRoundTrips_data() {
    QTest::addColumn<TicketOptions>("tickets");
    QTest::addColumn<int>("cell");  // an extra cell (25..48) given digit settings; 0 none
    QTest::addColumn<DriveOptions>("drive");
    QTest::addColumn<int>("control");
    QTest::addColumn<int>("version");  // of the block written: the lowest that holds them all
    // A drive left at its defaults, shared by the rows that must not need version 2.
    const DriveOptions drive;
    QTest::newRow("the layout alone") << TicketOptions{TicketLayout::Pages, PageSecondsDefault} << 0 << drive << 0 << 1;
    QTest::newRow("the page seconds alone") << TicketOptions{TicketLayout::Standard, 30} << 0 << drive << 0 << 1;
    QTest::newRow("the first extra cell alone") << TicketOptions{} << 25 << drive << 0 << 1;
    QTest::newRow("the last extra cell alone") << TicketOptions{} << 48 << drive << 0 << 1;
    QTest::newRow("48 cells, 1 s and a cell") << TicketOptions{TicketLayout::Cells48, 1} << 37 << drive << 0 << 1;
    // A version-2 value alone writes version 2, with version 1's values at their defaults.
    QTest::newRow("the speed alone") << TicketOptions{} << 0 << DriveOptions{4, 0, 30, 30} << 0 << 2;
    QTest::newRow("the soon check alone") << TicketOptions{} << 0 << DriveOptions{0, 1, 30, 30} << 0 << 2;
    QTest::newRow("the soon seconds alone") << TicketOptions{} << 0 << DriveOptions{0, 0, 300, 30} << 0 << 2;
    QTest::newRow("the interval alone") << TicketOptions{} << 0 << DriveOptions{0, 0, 30, 10} << 0 << 2;
    QTest::newRow("the control socket alone") << TicketOptions{} << 0 << drive << 1 << 2;
    // Values of both versions together still make one block, written as version 2, because its
    // payload begins with everything version 1 holds.
    QTest::newRow("pages, a cell and the drive") << TicketOptions{TicketLayout::Pages, 7} << 30 << DriveOptions{2, 1, 5, 120} << 1 << 2;
}

void TestSettingsFile::extensionRoundTrips() {
    QFETCH(TicketOptions, tickets);
    QFETCH(int, cell);
    QFETCH(DriveOptions, drive);
    QFETCH(int, control);
    QFETCH(int, version);
    SettingsRecord in = firstStartRecord(QDate(2026, 12, 20));
    // Measured before the options are changed, this is where the block must begin. None of the
    // rows touches a field of sections 1 to 11, so the position holds for the encoded file below.
    const qsizetype standard = encodeSettings(in).size();
    in.options.tickets = tickets;
    in.options.drive = drive;
    in.options.control.enabled = qint16(control);
    if (cell > 0)
        in.moreCells[size_t(cell - 1 - SettingsCellCount)] = DegitCellInfo{2, -1, 4};
    const QByteArray bytes = encodeSettings(in);
    QCOMPARE(bytes.size(), standard + settingsExtensionSize(version));
    // The version stands behind the four bytes of the tag. Reading it from the raw bytes keeps
    // this check apart from what the decoder reports.
    QCOMPARE(int(qFromLittleEndian<quint16>(bytes.constData() + standard + 4)), version);
    SettingsRecord out;
    const SettingsReadResult r = decodeSettings(bytes, out);
    QVERIFY(r.ok);
    QCOMPARE(r.extension, SettingsExtension::Read);
    QCOMPARE(r.extensionVersion, version);
    QVERIFY2(r.extensionNote.isEmpty(), qPrintable(r.extensionNote));
    QCOMPARE(r.end, qint64(bytes.size()));
    QVERIFY(out == in);
    QCOMPARE(encodeSettings(out), bytes);

    // The dump goes on after section 11 with the block's fields, those of its version.
    const QMap<int, SettingsField> f = byNumber(bytes);
    // A dump of a version-1 file has to stop at field 238. Listing the drive's fields there would
    // show values the file does not hold.
    QCOMPARE(f.lastKey(), version == 1 ? LastV1Field : LastV2Field);
    if (version == 2) {
        QCOMPARE(f.value(FirstV2Field).name, QStringLiteral("drive.speed"));
        QCOMPARE(f.value(FirstV2Field).value, QString::number(drive.speed));
        // The speed follows 10 header bytes and version 1's 148 payload bytes, so it lies 158
        // bytes into the block.
        QCOMPARE(f.value(FirstV2Field).offset, qint64(standard + 10 + SettingsExtensionPayloadV1));
        QCOMPARE(f.value(FirstV2Field + 3).name, QStringLiteral("drive.interval_seconds"));
        QCOMPARE(f.value(FirstV2Field + 3).value, QString::number(drive.intervalSeconds));
        QCOMPARE(f.value(LastV2Field).name, QStringLiteral("control.enabled"));
        QCOMPARE(f.value(LastV2Field).value, QString::number(control));
    }
    QCOMPARE(f.value(FirstExtensionField).name, QStringLiteral("tickets.layout"));
    QCOMPARE(f.value(FirstExtensionField).value, ticketLayoutName(tickets.layout));
    QCOMPARE(f.value(FirstExtensionField + 1).name, QStringLiteral("tickets.page_seconds"));
    QCOMPARE(f.value(FirstExtensionField + 1).value, QString::number(tickets.pageSeconds));
    // Page seconds come after 10 bytes of header and the 2 bytes of the layout.
    QCOMPARE(f.value(FirstExtensionField + 1).offset, qint64(standard + 12));
    if (cell > 0) {
        // Three numbers per cell follow the layout and the seconds. For cell 37 this gives 165 + 2
        // + 3 * 12 = 203 for Shift, with ZeroMode and FillZero at 204 and 205.
        const int shift = FirstExtensionField + 2 + 3 * (cell - 1 - SettingsCellCount);
        QCOMPARE(f.value(shift).name, QStringLiteral("cell %1 Shift").arg(cell));
        QCOMPARE(f.value(shift).value, QStringLiteral("2"));
        QCOMPARE(f.value(shift + 1).value, QStringLiteral("-1"));
        QCOMPARE(f.value(shift + 2).name, QStringLiteral("cell %1 FillZero").arg(cell));
    }
}

void TestSettingsFile::extensionIsTheDocumentedBytes() {
    SettingsRecord in = standardPart(everyFieldChanged());
    const QByteArray standard = encodeSettings(in);
    // Every field of sections 1 to 11 off its default writes no block: the file is as ever.
    SettingsRecord out;
    SettingsReadResult r = decodeSettings(standard, out);
    QCOMPARE(r.extension, SettingsExtension::None);
    QCOMPARE(r.end, qint64(standard.size()));
    QCOMPARE(byNumber(standard).lastKey(), FirstExtensionField - 1);

    // Layouts are stored as numbers: Cells30 is the 2 in the expected payload below. Renumbering
    // the enum would change what existing files mean.
    in.options.tickets = TicketOptions{TicketLayout::Cells30, 12};
    in.moreCells.fill(DegitCellInfo{1, 2, 3});
    const QByteArray bytes = encodeSettings(in);
    // The block is purely added at the end. The bytes in front of it must not depend on whether it
    // is there.
    QCOMPARE(bytes.left(standard.size()), standard);
    // The expected bytes come from this file's own builder and checksum, so the encoder and
    // decoder cannot agree on a wrong layout between themselves.
    QCOMPARE(bytes.mid(standard.size()), block(payload(2, 12)));
    QCOMPARE(block(payload(2, 12)).size(), 162);

    // Version 2 appends its fields to version 1's payload.
    in.options.drive = DriveOptions{3, 1, 20, 60};
    in.options.control.enabled = 1;
    const QByteArray two = encodeSettings(in);
    QCOMPARE(two.left(standard.size()), standard);
    QCOMPARE(two.mid(standard.size()), block(payload2(2, 12, in.options.drive, 1), "ZMEX", 2));
    // Five values of 2 bytes on top of the 162 bytes of version 1.
    QCOMPARE(two.size() - standard.size(), 172);
    // Back to their defaults, the drive and the socket leave the version-1 block as it was.
    in.options.drive = {};
    in.options.control = {};
    // The version is chosen anew from the values at each save. A file can go back to version 1
    // once nothing in it needs version 2.
    QCOMPARE(encodeSettings(in), bytes);
}

void TestSettingsFile::damagedExtensionReadsAsDefaults_data() {
    QTest::addColumn<QByteArray>("after");  // the bytes after section 11
    QTest::addColumn<int>("extension");     // SettingsExtension
    QTest::addColumn<TicketOptions>("tickets");
    QTest::addColumn<DriveOptions>("drive");
    QTest::addColumn<QString>("note");      // part of the note; empty: none

    const TicketOptions standard{};
    const DriveOptions d{};
    // The sound block most rows are cut or altered from: layout 1, which is Pages, and 8 seconds.
    const QByteArray good = block(payload(1, 8));
    const DriveOptions x10{3, 1, 40, 50};
    const QByteArray good2 = block(payload2(1, 8, x10, 1), "ZMEX", 2);
    // The states travel through the table as plain int, so the enum needs no metatype of its own.
    const int none = int(SettingsExtension::None), ignored = int(SettingsExtension::Ignored),
              read = int(SettingsExtension::Read);
    QTest::newRow("no block") << QByteArray() << none << standard << d << QString();
    QTest::newRow("a sound block") << good << read << TicketOptions{TicketLayout::Pages, 8} << d << QString();
    QTest::newRow("bytes after a sound block")
        << good + "more" << read << TicketOptions{TicketLayout::Pages, 8} << d << QString();
    QTest::newRow("cut in the tag") << QByteArray("ZME") << ignored << standard << d << u"足りません"_qs;
    // The tag differs in the case of one letter. The checksum is computed over the altered tag and
    // matches, so the tag alone must lead to the refusal.
    QTest::newRow("another tag") << block(payload(1, 8), "ZMEx") << ignored << standard << d << u"ZMEX の印がありません"_qs;
    // Eight bytes hold the tag, the version and half of the length.
    QTest::newRow("cut in the header") << good.left(8) << ignored << standard << d << u"見出しの途中で切れています"_qs;
    // Version 3 carries two texts besides its numbers, so 158 + 2 = 160 payload bytes are too few
    // for it. The note has to name the version.
    QTest::newRow("version 3") << block(payload2(1, 8, x10, 1) + le16(0), "ZMEX", 3) << ignored << standard << d << u"版 3"_qs;
    QTest::newRow("version 0") << block(payload(1, 8), "ZMEX", 0) << ignored << standard << d << u"版 0"_qs;
    // The header promises 148 payload bytes, but only 90 come after it.
    QTest::newRow("cut in the payload") << good.left(100) << ignored << standard << d << u"終わりを越えています"_qs;
    QTest::newRow("cut in the checksum") << good.chopped(1) << ignored << standard << d << u"終わりを越えています"_qs;
    // Adding the header and checksum sizes to this length in 32 bits would wrap round to a small
    // number and pass the end-of-file check. The note must also show it unsigned, as 4294967295
    // and not -1.
    QTest::newRow("length beyond the file")
        << block(payload(1, 8), "ZMEX", 1, 0xFFFFFFFF) << ignored << standard << d << u"長さ 4294967295 がファイルの終わりを越えています"_qs;
    // Here the length, the payload and the checksum agree with one another at 146 bytes. The block
    // is refused because version 1 has a fixed length.
    QTest::newRow("length short of the payload")
        << block(payload(1, 8).chopped(2)) << ignored << standard << d << u"148 バイトではありません"_qs;
    QTest::newRow("version 2 of version 1's length")
        << block(payload(1, 8), "ZMEX", 2) << ignored << standard << d << u"長さ 148 が版 2 の 158 バイトではありません"_qs;
    QTest::newRow("version 1 of version 2's length")
        << block(payload2(1, 8, x10, 1), "ZMEX", 1) << ignored << standard << d << u"長さ 158 が版 1 の 148 バイトではありません"_qs;
    QTest::newRow("checksum wrong") << block(payload(1, 8), "ZMEX", 1, -1, 0x12345678) << ignored << standard << d
                                    << u"チェックサム"_qs;
    QByteArray flipped = good;
    // Byte 20 is payload byte 10, the low byte of cell 26's Shift. The flip turns 1 into 65, which
    // is still a readable number, so it is the checksum that gives the damage away.
    flipped[20] = char(flipped[20] ^ 0x40);
    QTest::newRow("a payload bit flipped") << flipped << ignored << standard << d << u"チェックサム"_qs;
    // The checksum matches but no layout has this number. There is no nearest layout to fall back
    // on as there is for a number of seconds, so the whole block is dropped.
    QTest::newRow("layout 9") << block(payload(9, 8)) << ignored << standard << d << u"レイアウト 9"_qs;
    QTest::newRow("layout -1") << block(payload(-1, 8)) << ignored << standard << d << u"レイアウト -1"_qs;
    // Seconds out of range are brought into it; the layout stays.
    QTest::newRow("page seconds 0") << block(payload(1, 0)) << read << TicketOptions{TicketLayout::Pages, 1} << d
                                    << u"page_seconds 0 が 1 から 30 の外にあります。1 として読みます"_qs;
    QTest::newRow("page seconds 99") << block(payload(4, 99)) << read << TicketOptions{TicketLayout::Cells48, 30} << d
                                     << u"30 として読みます"_qs;
    QTest::newRow("page seconds -5") << block(payload(1, -5)) << read << TicketOptions{TicketLayout::Pages, 1} << d
                                     << u"1 として読みます"_qs;
    // Version 2: its values read, or brought into their ranges.
    QTest::newRow("a sound version-2 block") << good2 << read << TicketOptions{TicketLayout::Pages, 8} << x10 << QString();
    QTest::newRow("bytes after a version-2 block")
        << good2 + "more" << read << TicketOptions{TicketLayout::Pages, 8} << x10 << QString();
    // The cut leaves 10 + 148 + 4 = 162 bytes, exactly the length of a whole version-1 block. The
    // reader must go by the version and length in the header and not settle for the part that
    // would fit.
    QTest::newRow("version 2 cut in its own fields") << good2.left(10 + SettingsExtensionPayloadV1 + 4) << ignored << standard << d
                                                    << u"終わりを越えています"_qs;
    // Each value is brought to its nearest bound on its own, 9 to 4 and 2 to 1, and the notes are
    // joined in the order of the fields. The values in range, 40 and 50, stay as they are.
    QTest::newRow("speed 9, soon 2") << block(payload2(1, 8, DriveOptions{9, 2, 40, 50}, 1), "ZMEX", 2) << read
                                     << TicketOptions{TicketLayout::Pages, 8} << DriveOptions{4, 1, 40, 50}
                                     << u"drive.speed 9 が 0 から 4 の外にあります。4 として読みます。drive.soon 2 が 0 から 1 の外にあります。1 として読みます"_qs;
    // Both seconds are below their minimum and rise to 5 and 10. The expected note is only a part
    // of the whole one and names the interval.
    QTest::newRow("interval 5, soon seconds 0") << block(payload2(1, 8, DriveOptions{1, 0, 0, 5}, 0), "ZMEX", 2) << read
                                                << TicketOptions{TicketLayout::Pages, 8} << DriveOptions{1, 0, 5, 10}
                                                << u"drive.interval_seconds 5 が 10 から 120 の外にあります。10 として読みます"_qs;
    QTest::newRow("page seconds and interval out of range") << block(payload2(1, 99, DriveOptions{1, 0, 30, 999}, 0), "ZMEX", 2) << read
                                                            << TicketOptions{TicketLayout::Pages, 30} << DriveOptions{1, 0, 30, 120}
                                                            << u"page_seconds 99 が 1 から 30 の外にあります。30 として読みます。drive.interval_seconds 999"_qs;
}

void TestSettingsFile::damagedExtensionReadsAsDefaults() {
    QFETCH(QByteArray, after);
    QFETCH(int, extension);
    QFETCH(TicketOptions, tickets);
    QFETCH(DriveOptions, drive);
    QFETCH(QString, note);
    const SettingsRecord standard = standardPart(everyFieldChanged());
    // The standard part alone encodes without a block, so the bytes of the row begin right after
    // section 11.
    const QByteArray bytes = encodeSettings(standard) + after;
    // What the record held before must not survive a file that has no sound block.
    SettingsRecord out = everyFieldChanged();
    const SettingsReadResult r = decodeSettings(bytes, out);
    QVERIFY(r.ok);
    QCOMPARE(int(r.extension), extension);
    // An empty expected note is contained in any text, so this line alone would pass for a note
    // nobody expects. The comparison below it closes that gap.
    QVERIFY2(r.extensionNote.contains(note), qPrintable(r.extensionNote));
    QCOMPARE(r.extensionNote.isEmpty(), note.isEmpty());
    QCOMPARE(out.options.tickets, tickets);
    QCOMPARE(out.options.drive, drive);
    QVERIFY(standardPart(out) == standard);
    const bool sound = extension == int(SettingsExtension::Read);
    // The version of a sound block, by the length it has.
    const int version = !sound ? 0 : after.size() >= settingsExtensionSize(2) && after.at(4) == 2 ? 2 : 1;
    QCOMPARE(r.extensionVersion, version);
    // The control switch is the last 16-bit value of version 2's payload, so its low byte is at 10
    // + 158 - 2 = 166 in the block.
    QCOMPARE(out.options.control.enabled, qint16(version == 2 ? after.at(10 + SettingsExtensionPayloadV2 - 2) : 0));
    const DegitCellInfo forged{1, 2, 3};
    // payload() gives every extra cell {1, 2, 3}. After an ignored block the first one must be at
    // its default instead.
    QCOMPARE(out.moreCells.front(), sound ? forged : DegitCellInfo());
    // The end lies behind the block if it was read and right after section 11 if it was ignored,
    // so the size for version 0 has to come out as 0. Bytes trailing a sound block are not
    // counted.
    QCOMPARE(r.end, qint64(encodeSettings(standard).size() + settingsExtensionSize(version)));
    // The dump agrees: the block's fields only for a sound block, values as read.
    const QMap<int, SettingsField> f = byNumber(bytes);
    QCOMPARE(f.lastKey(), version == 2 ? LastV2Field : version == 1 ? LastV1Field : FirstExtensionField - 1);
    if (sound)
        QCOMPARE(f.value(FirstExtensionField + 1).value, QString::number(tickets.pageSeconds));
    if (version == 2)
        QCOMPARE(f.value(FirstV2Field + 3).value, QString::number(drive.intervalSeconds));
}

void TestSettingsFile::bilingualBlock_data() {
    QTest::addColumn<BilingualOptions>("bilingual");
    QTest::addColumn<QByteArray>("templateBytes");  // forged into template_next; empty: as written
    QTest::addColumn<BilingualOptions>("read");
    QTest::addColumn<QString>("note");
    // Only the line is switched on; everything else, both templates included, keeps its default.
    // That alone is enough to need a version-3 block.
    BilingualOptions line;
    line.line = 1;
    BilingualOptions both = line;
    both.speech = 1;
    both.lineSeconds = 10;
    both.boundTemplate = u"For {headsign_en}. 次は {name_en}"_qs;
    QTest::newRow("the line alone") << line << QByteArray() << line << QString();
    QTest::newRow("both, a template of its own") << both << QByteArray() << both << QString();
    BilingualOptions empty = line;
    // An empty text is a choice of its own and must not be taken for a missing one and replaced by
    // the default.
    empty.nextTemplate.clear();  // no English announcement of a stop
    QTest::newRow("an empty template stays empty") << empty << QByteArray() << empty << QString();
    BilingualOptions longer = line;
    // Each of these characters takes 3 bytes in UTF-8, far more in all than the field can hold.
    longer.nextTemplate = QString(200, u'あ');  // 600 bytes of UTF-8
    BilingualOptions cut = line;
    // A 54th character would make 162 bytes and no longer fits. Cutting by bytes alone could leave
    // the first part of a character, which would then fail the UTF-8 check on reading.
    cut.nextTemplate = QString(53, u'あ');  // 159 bytes: never half a character
    QTest::newRow("a long template cut at a character") << longer << QByteArray() << cut << QString();
    // The bytes FF and FE do not occur in UTF-8. The template falls back to its default with a
    // note, while the rest of the block is still read.
    QTest::newRow("a template that is no UTF-8 reads as the default")
        << line << QByteArray("\xff\xfe broken") << line << u"bilingual.template_next が UTF-8 ではありません"_qs;
}

void TestSettingsFile::bilingualBlock() {
    QFETCH(BilingualOptions, bilingual);
    QFETCH(QByteArray, templateBytes);
    QFETCH(BilingualOptions, read);
    QFETCH(QString, note);
    SettingsRecord in = firstStartRecord(QDate(2026, 12, 20));
    const qsizetype standard = encodeSettings(in).size();
    in.options.bilingual = bilingual;
    QByteArray bytes = encodeSettings(in);
    // The size is the same however long the templates are, because the texts occupy fields of
    // fixed length.
    QCOMPARE(bytes.size(), standard + settingsExtensionSize(3));
    if (!templateBytes.isEmpty()) {
        // Forge the field, then the checksum, so that only the text is wrong.
        const qsizetype at = standard + 10 + SettingsExtensionPayloadV2 + 6;
        // As many bytes are replaced as are put in, so nothing behind them moves and the length in
        // the header stays right.
        bytes.replace(at, templateBytes.size(), templateBytes);
        const qsizetype crcAt = standard + 10 + SettingsExtensionPayloadV3;
        // The sum runs from the tag to the end of the payload, as block() does it. With the old
        // checksum left in place the block would be ignored before its text was looked at.
        const quint32 crc = quint32(zlibCrc32(bytes.mid(standard, crcAt - standard)));
        qToLittleEndian(crc, bytes.data() + crcAt);
    }
    SettingsRecord out;
    const SettingsReadResult r = decodeSettings(bytes, out);
    QVERIFY(r.ok);
    QCOMPARE(r.extension, SettingsExtension::Read);
    QCOMPARE(r.extensionVersion, 3);
    QVERIFY2(r.extensionNote.contains(note), qPrintable(r.extensionNote));
    QCOMPARE(r.extensionNote.isEmpty(), note.isEmpty());
    QVERIFY(out.options.bilingual == read);
    // The rest of the file as written.
    out.options.bilingual = in.options.bilingual;
    QVERIFY(out == in);
    const QMap<int, SettingsField> f = byNumber(bytes);
    QCOMPARE(f.lastKey(), LastField);
    QCOMPARE(f.value(FirstV3Field).name, QStringLiteral("bilingual.line"));
    QCOMPARE(f.value(LastField).name, QStringLiteral("bilingual.template_bound"));
    QCOMPARE(f.value(LastField).value, u"\""_qs + read.boundTemplate + u"\""_qs);
}

void TestSettingsFile::fieldsHaveOneNumberAndOneName() {
    // Tools name a field by either; a name given twice would leave one of them unreachable.
    const QList<SettingsField> fields = settingsRecordFields(everyFieldChanged());
    QSet<QString> names;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const SettingsField& f = fields[i];
        // The numbers have no gaps and follow the list's order. setField() relies on this when it
        // takes number - 1 as an index.
        QCOMPARE(f.number, int(i) + 1);
        QVERIFY2(!names.contains(f.name), qPrintable(f.name));
        QVERIFY2(!f.name.contains(QLatin1Char('=')), qPrintable(f.name));
        names.insert(f.name);
        // Name and number must both lead to the same field, as the tools accept either.
        QCOMPARE(findSettingsField(f.name), f.number);
        QCOMPARE(findSettingsField(QString::number(f.number)), f.number);
    }
    QCOMPARE(fields.size(), LastField);
    // A record's fields show as the dump shows the file's.
    const QList<SettingsField> dumped = describeSettings(encodeSettings(everyFieldChanged()));
    // One list comes from the record and the other from the bytes of a file. Comparing them keeps
    // the two ways of listing fields from drifting apart.
    QCOMPARE(dumped.size(), fields.size());
    for (qsizetype i = 0; i < fields.size(); ++i) {
        QCOMPARE(dumped[i].name, fields[i].name);
        QCOMPARE(dumped[i].value, fields[i].value);
    }
    // 0 is the answer for "no such field" and so cannot be a number itself. The others are one
    // past the last field, one past the last cell, a name in the wrong case, an empty name and a
    // number with a sign, which an ordinary integer parser would accept.
    for (const QString& unknown : {u"0"_qs, u"249"_qs, u"cell 49 Shift"_qs, u"Label Switch"_qs, u""_qs, u"+3"_qs})
        QVERIFY2(findSettingsField(unknown) == 0, qPrintable(unknown));
}

void TestSettingsFile::setField_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("shown");    // the field's value afterwards, as the dump shows it
    QTest::addColumn<QString>("problem");  // part of the refusal; empty: set

    QTest::newRow("a check") << "label switch" << "0" << "0" << QString();
    // The refusal names the field both ways, by number and by name, so it can be understood
    // whichever one was typed.
    QTest::newRow("a check is 0 or 1") << "label switch" << "2" << QString() << u"フィールド 3（label switch） は 0 か 1 です"_qs;
    QTest::newRow("an option is -1 or 0") << "automatic panels" << "1" << QString() << u"は -1 か 0 です"_qs;
    QTest::newRow("a list: none") << "numbering style" << "-1" << "-1" << QString();
    // Entries count from 0 and -1 stands for no selection, so 11 is the last of twelve.
    QTest::newRow("a list: its last entry") << "numbering style" << "11" << "11" << QString();
    QTest::newRow("a list: past its entries") << "numbering style" << "12" << QString() << u"は -1 から 11 の整数です"_qs;
    QTest::newRow("a slider in range") << "67" << "2000" << "2000" << QString();
    QTest::newRow("a slider out of range") << "67" << "0" << QString() << u"は 1 から 2000 の整数です"_qs;
    QTest::newRow("a position, 32 bits") << "fare panel left" << "-2147483648" << "-2147483648" << QString();
    // One above the largest signed 32-bit number. It must be refused, since wrapping would turn it
    // into -2147483648, a position that is accepted in the row above.
    QTest::newRow("a position past 32 bits") << "fare panel left" << "2147483648" << QString() << u"の整数です"_qs;
    // A blank in front is refused rather than skipped, and the message quotes the input so that
    // the blank can be seen.
    QTest::newRow("a number with blanks") << "fare panel top" << " 5" << QString() << u"\" 5\" ではなく"_qs;
    QTest::newRow("a number in words") << "fare panel top" << "five" << QString() << u"の整数です"_qs;
    QTest::newRow("a colour in decimal") << "label colour ON1" << "255" << "255 (0x0000ff)" << QString();
    QTest::newRow("a colour in hex") << "label colour ON1" << "0x80FF80" << "8454016 (0x80ff80)" << QString();
    // A value copied from the dump can be given back as it stands. The two forms must then agree,
    // which the next row tests with 1 and 0x2.
    QTest::newRow("a colour as the dump shows it")
        << "label colour ON1" << "8454016 (0x80ff80)" << "8454016 (0x80ff80)" << QString();
    QTest::newRow("a colour whose two forms differ") << "label colour ON1" << "1 (0x2)" << QString() << u"の色です"_qs;
    QTest::newRow("a colour past 24 bits") << "label colour ON1" << "0x1000000" << QString() << u"の色です"_qs;
    QTest::newRow("a negative colour") << "label colour ON1" << "-1" << QString() << u"の色です"_qs;
    QTest::newRow("a custom colour by number") << "91" << "0xabcdef" << "11259375 (0xabcdef)" << QString();
    // The reader takes 24 cells whatever the count says, so a different number could be stored but
    // would have no effect.
    QTest::newRow("the cell count stays 24") << "cell count" << "30" << QString() << u"はいつも 24 です"_qs;
    QTest::newRow("a text") << "fare data folder" << u"D:\\バス"_qs << u"\"D:\\バス\""_qs << QString();
    QTest::newRow("an empty text") << "fare data folder" << "" << "\"\"" << QString();
    // The wave dash typed here is replaced by the full-width tilde. The record keeps the replaced
    // character, so it equals what a later read of the file gives back.
    QTest::newRow("a look-alike mapped") << "fixed date text" << u"2026〜"_qs << u"\"2026～\""_qs << QString();
    // The character takes two UTF-16 units in a QString. The message must join them and name one
    // code point, U+1F68C, not two halves.
    QTest::newRow("a text Shift-JIS cannot hold")
        << "plugin path" << u"券🚌.4SP"_qs << QString() << u"文字 \"🚌\"（U+1F68C）には Shift-JIS のコードがありません"_qs;
    // The count in front of a text has 16 bits, so 65535 bytes is the most it can tell; this text
    // is one byte longer.
    QTest::newRow("a text too long") << "plugin path" << QString(65536, QLatin1Char('x')) << QString()
                                     << u"65535 バイトまで"_qs;
    QTest::newRow("the layout by name") << "tickets.layout" << "cells36" << "cells36" << QString();
    QTest::newRow("the layout by number of the field") << "165" << "pages" << "pages" << QString();
    // The file stores the layout as a number, but an edit has to use its name, so even a valid
    // number is refused.
    QTest::newRow("the layout by its number") << "tickets.layout" << "3" << QString()
                                              << u"は standard, pages, cells30, cells36, cells48 のどれかです"_qs;
    QTest::newRow("the layout by a caption") << "tickets.layout" << u"30枠"_qs << QString() << u"のどれかです"_qs;
    QTest::newRow("page seconds") << "tickets.page_seconds" << "30" << "30" << QString();
    QTest::newRow("page seconds 0") << "tickets.page_seconds" << "0" << QString() << u"は 1 から 30 の整数です"_qs;
    QTest::newRow("an extra cell") << "cell 48 FillZero" << "-3" << "-3" << QString();
    QTest::newRow("a cell of section 11") << "cell 24 Shift" << "2" << "2" << QString();
    QTest::newRow("the speed") << "drive.speed" << "0" << "0" << QString();
    QTest::newRow("the speed past x60") << "drive.speed" << "5" << QString() << u"フィールド 239（drive.speed） は 0 から 4 の整数です"_qs;
    QTest::newRow("the soon check") << "drive.soon" << "0" << "0" << QString();
    QTest::newRow("the soon seconds") << "241" << "300" << "300" << QString();
    QTest::newRow("the soon seconds past five minutes") << "drive.soon_seconds" << "301" << QString() << u"は 5 から 300 の整数です"_qs;
    QTest::newRow("the interval") << "drive.interval_seconds" << "120" << "120" << QString();
    QTest::newRow("the interval under 10 s") << "drive.interval_seconds" << "9" << QString() << u"は 10 から 120 の整数です"_qs;
    QTest::newRow("the control socket") << "control.enabled" << "0" << "0" << QString();
    QTest::newRow("the control socket is 0 or 1") << "control.enabled" << "-1" << QString() << u"は 0 か 1 です"_qs;
}

void TestSettingsFile::setField() {
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, shown);
    QFETCH(QString, problem);
    const int number = findSettingsField(field);
    QVERIFY(number > 0);
    // Starting from a record with no part at its default means the encoded file has a version-3
    // block, so edits of extension fields go through the block as well.
    const SettingsRecord before = everyFieldChanged();
    SettingsRecord r = before;
    const QString refusal = setSettingsField(r, number, value);
    if (!problem.isEmpty()) {
        QVERIFY2(refusal.contains(problem), qPrintable(refusal));
        // A refused value must leave the record as it was, with no part of it already applied.
        QVERIFY(r == before);
        return;
    }
    QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
    const QList<SettingsField> fields = settingsRecordFields(r), old = settingsRecordFields(before);
    QCOMPARE(fields[number - 1].value, shown);
    // That field alone changed, and the file holds it.
    for (qsizetype i = 0; i < fields.size(); ++i)
        if (i != number - 1)
            QCOMPARE(fields[i].value, old[i].value);
    SettingsRecord back;
    QVERIFY(decodeSettings(encodeSettings(r), back).ok);
    // The edited value must also survive the file, which would fail for a text that was accepted
    // but not kept in the form Shift-JIS returns.
    QVERIFY(back == r);
}

void TestSettingsFile::saveReplacesALongerFile() {
    const QString path = m_dir.filePath(QStringLiteral("long.in4"));
    SettingsRecord r = everyFieldChanged();
    // The first file is 300 bytes longer than the second. Writing over it in place without
    // shortening it would leave its tail behind.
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
    // The old file is 402 bytes and is written before the limit is set, since it would not fit
    // under it either.
    QVERIFY(writeSettingsFile(path, old).ok);
    // A file system that takes no more than 100 bytes, as a full disk would.
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    // Going past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored the write fails with an error instead, and that is what the save has to handle.
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise it again
    // without special rights.
    small.rlim_cur = 100;
    setrlimit(RLIMIT_FSIZE, &small);
    const SettingsWriteResult w = writeSettingsFile(path, encodeSettings(everyFieldChanged()));
    // Limit and signal are put back before the first check on the result. A failed QVERIFY returns
    // at once, and the tests after it would otherwise run with files limited to 100 bytes.
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);
    QVERIFY(!w.ok);
    QVERIFY(w.code != 0 && !w.description.isEmpty());
    QVERIFY(settingsErrorMessage(w.code, w.description).startsWith(QStringLiteral("エラー Code:")));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The old content must be whole, neither emptied nor cut at the limit, so the new bytes must
    // not have gone straight into the old file.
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
    // This runs for each row, and from the second row on the folder exists already; the result is
    // ignored for that reason.
    QDir(m_dir.path()).mkdir(QStringLiteral("folder.in4"));
    // An empty name is passed on as it is. Through filePath() it would become the path of the
    // temporary folder, and the row would test a folder once more.
    const SettingsFileRead r = readSettingsFile(name.isEmpty() ? name : m_dir.filePath(name));
    QCOMPARE(r.state, SettingsFileState::Missing);
    // Asking for a file that is not there must not create it.
    QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("absent.in4"))));
}

void TestSettingsFile::folderFallsBackToConfiguration() {
    // Test mode sends the standard locations to places apart from the user's own settings. It has
    // to be on before the location is asked for, here and inside the function under test.
    QStandardPaths::setTestModeEnabled(true);
    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    // A folder that can be written, and is not an installed program's bin, is used as it is.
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

// The main function made here sets up an application without a GUI, so the tests run where there
// is no display.
QTEST_GUILESS_MAIN(TestSettingsFile)
#include "test_settingsfile.moc"
