// SPDX-License-Identifier: GPL-3.0-or-later
#include "settingsfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <tuple>

#include "consolestate.h"
#include "faretable.h"
#include "osinfo.h"
#include "paths.h"
#include "seiriken.h"
#include "text/sjis.h"

namespace {

// The code Reader::take puts in the result when a field does not fit in the bytes that are left.
constexpr int ReadPastEnd = 62;

// The values a numeric field takes: the settings tool refuses others (the program reads
// any, each reader bounding what it uses).
struct Limits {
    // Both ends belong to the range. They are 64 bits wide so that a stored 16-bit number or a
    // typed value is compared without being cut first.
    qint64 lo, hi;
};
constexpr Limits Int16{std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max()};
constexpr Limits Int32{std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()};
constexpr Limits Check{0, 1};
constexpr Limits Choice{-1, 0};
// The index of a list entry, counted from 0, with -1 accepted as well: listOf(5) gives -1 to 4.
constexpr Limits listOf(int entries) { return {-1, entries - 1}; }
// Three colour bytes of 8 bits. Setter::color refuses anything above it, while Reader::color takes
// whatever 32 bits the file holds.
constexpr qint64 ColorMax = 0xFFFFFF;
// The entries of the options dialog's lists that have no constant of their own.
constexpr int FaceRules = 5, PrefixModes = 3, PrefixFaceRules = 4;

// The first field number of the extension block, after section 11's last.
constexpr int FirstExtensionField = 75 + int(std::tuple_size_v<CustomColors>) + 1 + 3 * SettingsCellCount;

// The numbered field names ("cell 7 Shift", "custom colour 3"), made at compile time: every
// walk over the fields passes them, and building them for each walk cost the reader an
// allocation or three per field.
using FieldName = std::array<char, 24>;
// Element i holds the name for number i + 1, so i = 6 with "cell " and " Shift" gives "cell 7
// Shift". The arrays start zeroed and the names are handed on as C strings, so a name may fill at
// most 23 of the 24 characters; the zero after it ends the string.
template <size_t N>
constexpr std::array<FieldName, N> indexedNames(const char* before, const char* after) {
    std::array<FieldName, N> names{};
    for (size_t i = 0; i < N; ++i) {
        size_t k = 0;
        for (const char* c = before; *c; ++c)
            names[i][k++] = *c;
        const int number = int(i) + 1;
        // One or two digits are written: 7 gives "7" and 12 gives "1" then "2". A number of 100
        // would make '0' + 10, which is no digit, so the static_assert below keeps the counts
        // under 100.
        if (number >= 10)
            names[i][k++] = char('0' + number / 10);
        names[i][k++] = char('0' + number % 10);
        for (const char* c = after; *c; ++c)
            names[i][k++] = *c;
    }
    return names;
}
static_assert(MaxPanelCells < 100 && std::tuple_size_v<CustomColors> < 100);
constexpr auto CellShiftNames = indexedNames<MaxPanelCells>("cell ", " Shift");
constexpr auto CellZeroModeNames = indexedNames<MaxPanelCells>("cell ", " ZeroMode");
constexpr auto CellFillZeroNames = indexedNames<MaxPanelCells>("cell ", " FillZero");
constexpr auto CustomColourNames = indexedNames<std::tuple_size_v<CustomColors>>("custom colour ", "");

// One fare cell's digit settings, fields n, n + 1, n + 2 ("cell 7 Shift"); cells from 1.
template <class C, class V>
void visitCell(V& v, int& n, int cell, C& c) {
    // n is the caller's own counter, so it stands three higher when the cell is done and the next
    // cell or field numbers on from there. The name tables count from 0 and cells from 1, hence
    // cell - 1.
    v.i16(n++, CellShiftNames[size_t(cell - 1)].data(), c.Shift, Int16);
    v.i16(n++, CellZeroModeNames[size_t(cell - 1)].data(), c.ZeroMode, Int16);
    v.i16(n++, CellFillZeroNames[size_t(cell - 1)].data(), c.FillZero, Int16);
}

// Walks every field of sections 1 to 11 in file order. V has i16, i32 (number, name,
// field, limits), color and text (number, name, field) members.
template <class R, class V>
void visitFields(R& r, V& v) {
    // R is a const record for Writer and Lister and a changeable one for Reader and Setter; auto&
    // carries that through to the fields. Since all four visitors take this one walk, the order of
    // the calls below is the file's layout: moving, adding or dropping one shifts the bytes of the
    // fields after it.
    auto& o = r.options;
    auto& look = o.look;
    // 1 FolderInfo
    v.text(1, "fare data folder", o.fareFolder);
    v.text(2, "announcement data folder", o.announcementFolder);
    // 2 PanelInfo
    v.i16(3, "label switch", look.labelsOn, Check);
    v.color(4, "label colour OFF", look.labelColor[0]);
    v.color(5, "label colour ON1", look.labelColor[1]);
    v.color(6, "label colour ON2", look.labelColor[2]);
    v.i16(7, "numbering style", look.labelStyle.index, listOf(SeirikenStyleCount));
    v.i16(8, "zero padding", look.labelPad, Check);
    v.i16(9, "automatic panels", look.panelAssign.choice[0], Choice);
    v.i16(10, "panels set one by one", look.panelAssign.choice[1], Choice);
    const char* const kinds[6] = {"OFF panel built-in", "OFF panel user image", "ON1 panel built-in",
                                  "ON1 panel user image", "ON2 panel built-in", "ON2 panel user image"};
    // Two fields for each mode: m = 0 gives 11 and 12, m = 1 gives 13 and 14, m = 2 gives 15 and
    // 16, with kinds in the same order.
    for (int m = 0; m < 3; ++m) {
        v.i16(11 + 2 * m, kinds[2 * m], look.panelKind[m].choice[0], Choice);
        v.i16(12 + 2 * m, kinds[2 * m + 1], look.panelKind[m].choice[1], Choice);
    }
    v.text(17, "OFF user image path", look.panelPath[0]);
    v.text(18, "ON1 user image path", look.panelPath[1]);
    v.text(19, "ON2 user image path", look.panelPath[2]);
    // 3 DigitInfo
    auto& info = o.info;
    // These bounds hold a value back in Setter only. Reader leaves clamp off for sections 1 to 11,
    // so an index read from a file can lie outside them and whoever uses it must bound it.
    const Limits cell = listOf(SettingsCellCount), column = listOf(FareValueColumns);
    v.color(20, "digit background colour", look.digitBack);
    v.color(21, "unlit segment colour", look.digitBase);
    v.color(22, "lit digit colour", look.digitLit);
    v.i16(23, "stop order digit on", info.stopOrderOn, Check);
    v.i16(24, "stop order cell", info.stopOrderCell.index, cell);
    v.i16(25, "count from 0", info.countFromZero, Check);
    v.i16(26, "ticket number digit on", info.ticketNumberOn, Check);
    v.i16(27, "ticket number cell", info.ticketNumberCell.index, cell);
    v.i16(28, "route number digit on", info.routeNumberOn, Check);
    v.i16(29, "route number cell", info.routeNumberCell.index, cell);
    v.i16(30, "data column digit on", info.dataColumnOn, Check);
    v.i16(31, "data column", info.dataColumn.index, column);
    v.i16(32, "data column cell", info.dataColumnCell.index, cell);
    // 4 ChimeiInfo
    v.color(33, "stop-name background", look.chimeiBack);
    v.color(34, "stop-name text colour", look.chimeiFore);
    v.i16(35, "stop-name face rule", look.fontMode.index, listOf(FaceRules));
    v.i16(36, "stop-name bold", look.fontBold, Check);
    v.i16(37, "prefix mode", o.tsugiwaMode.index, listOf(PrefixModes));
    v.color(38, "prefix colour", look.tsugiwaColor);
    v.i16(39, "prefix face rule", look.tsugiwaFontMode.index, listOf(PrefixFaceRules));
    v.i16(40, "prefix bold", look.tsugiwaBold, Check);
    // 5 SoundInfo
    auto& s = o.sound;
    v.text(41, "route-setting sound", s.routeSetting);
    v.text(42, "reset sound", s.reset);
    v.i16(43, "step sound always", s.stepChoice.choice[SoundAlways], Choice);
    v.i16(44, "step sound by column", s.stepChoice.choice[SoundByData], Choice);
    v.i16(45, "step sound synchronous", s.stepPlaying.choice[PlaySync], Choice);
    v.i16(46, "step sound asynchronous", s.stepPlaying.choice[PlayAsync], Choice);
    v.text(47, "fixed step sound", s.stepFixed);
    v.i16(48, "step sound column", s.stepColumn.index, column);
    v.text(49, "step sound for 1", s.step[0]);
    v.text(50, "step sound for 2", s.step[1]);
    v.text(51, "step sound for 3", s.step[2]);
    v.i16(52, "pre-announcement always", s.announceChoice.choice[SoundAlways], Choice);
    v.i16(53, "pre-announcement by flag", s.announceChoice.choice[SoundByData], Choice);
    v.i16(54, "pre-announcement synchronous", s.announcePlaying.choice[PlaySync], Choice);
    v.i16(55, "pre-announcement asynchronous", s.announcePlaying.choice[PlayAsync], Choice);
    v.text(56, "fixed pre-announcement sound", s.announceFixed);
    v.text(57, "pre-announcement sound for 1", s.announce[0]);
    v.text(58, "pre-announcement sound for 2", s.announce[1]);
    v.text(59, "pre-announcement sound for 3", s.announce[2]);
    // 6 PreviewInfo
    auto& p = o.preview;
    v.i16(60, "preview on", p.previewOn, Check);
    v.text(61, "plugin path", p.pluginPath);
    v.i16(62, "date updated at printing", p.dateMode.choice[DateToday], Choice);
    v.i16(63, "date kept from route setting", p.dateMode.choice[DateKeptAtRouteSetting], Choice);
    v.i16(64, "fixed date", p.dateMode.choice[DateFixed], Choice);
    v.text(65, "fixed date text", p.fixedDate);
    // 7 CtrlDataInfo
    v.i16(66, "InputMode", r.ctrl.InputMode, Check);  // 0 digit lists, 1 keypad
    v.i32(67, "slider ｽｸﾛｰﾙ速度", r.ctrl.scrollSpeed, Limits{ScrollSpeedMin, ScrollSpeedMax});
    v.i32(68, "slider ｽｸﾛｰﾙ間隔", r.ctrl.scrollWait, Limits{ScrollWaitMin, ScrollWaitMax});
    v.i16(69, "深夜料金", r.ctrl.lateNight, Check);
    v.i16(70, ">> toggle", r.ctrl.preview, Check);
    // The four window positions name no limits and so take the whole 32-bit range, negative
    // coordinates included.
    v.i32(71, "control panel left", r.ctrl.left);
    v.i32(72, "control panel top", r.ctrl.top);
    // 8 FormInfo
    v.i32(73, "fare panel left", r.form.left);
    v.i32(74, "fare panel top", r.form.top);
    // 9 CustColors, 10 cell count, 11 cells: numbered on after 74
    int n = 75;
    for (size_t i = 0; i < r.CustColors.size(); ++i)
        v.color(n++, CustomColourNames[i].data(), r.CustColors[i]);
    // Lower and upper limit are equal, so Setter accepts this one number and has a message of its
    // own for the case. The count read from a file steers nothing here: the loop below goes by the
    // size of r.cells.
    v.i16(n++, "cell count", r.cellCount, Limits{SettingsCellCount, SettingsCellCount});
    for (size_t i = 0; i < r.cells.size(); ++i)
        visitCell(v, n, int(i) + 1, r.cells[i]);
}

// Walks the extension block's payload fields of a version, numbered on after section 11:
// version 1's, then each later version's after them. V also has a layout member (number,
// name, field).
template <class R, class V>
void visitExtension(R& r, V& v, int version = SettingsExtensionVersion) {
    // The first number must follow directly on visitFields' last. That walk ends with 75 onwards
    // for the colours, one number for the cell count and three for each cell, which is the sum in
    // FirstExtensionField; a field added there must be added to that sum too.
    int n = FirstExtensionField;
    v.layout(n++, "tickets.layout", r.options.tickets.layout);
    v.i16(n++, "tickets.page_seconds", r.options.tickets.pageSeconds, Limits{PageSecondsMin, PageSecondsMax});
    // Cell numbers go on after the cells of section 11, so the first of these is named
    // SettingsCellCount + 1.
    for (size_t i = 0; i < r.moreCells.size(); ++i)
        visitCell(v, n, SettingsCellCount + int(i) + 1, r.moreCells[i]);
    // Stopping here leaves the later versions' fields untouched, which in readExtension's fresh
    // record means at their defaults. The bytes walked for a version must add up to
    // settingsExtensionPayload(version), because the block's length is written and checked by that
    // function.
    if (version < 2)
        return;
    auto& d = r.options.drive;
    v.i16(n++, "drive.speed", d.speed, Limits{0, DriveSpeedCount - 1});
    v.i16(n++, "drive.soon", d.soon, Check);
    v.i16(n++, "drive.soon_seconds", d.soonSeconds, Limits{DriveSoonSecondsMin, DriveSoonSecondsMax});
    v.i16(n++, "drive.interval_seconds", d.intervalSeconds, Limits{DriveIntervalMin, DriveIntervalMax});
    v.i16(n++, "control.enabled", r.options.control.enabled, Check);
    if (version < 3)
        return;
    auto& b = r.options.bilingual;
    v.i16(n++, "bilingual.line", b.line, Check);
    v.i16(n++, "bilingual.speech", b.speech, Check);
    v.i16(n++, "bilingual.line_seconds", b.lineSeconds, Limits{BilingualSecondsMin, BilingualSecondsMax});
    // The last argument is what Reader puts in the field when its bytes are not UTF-8; the other
    // visitors ignore it.
    v.fixedText(n++, "bilingual.template_next", b.nextTemplate, QString::fromUtf16(BilingualNextDefault));
    v.fixedText(n++, "bilingual.template_bound", b.boundTemplate, QString::fromUtf16(BilingualBoundDefault));
}

// A text in a field of BilingualTemplateBytes: its UTF-8 cut at a character boundary.
QByteArray fixedTextBytes(const QString& t) {
    QByteArray bytes = t.toUtf8();
    if (bytes.size() > BilingualTemplateBytes) {
        // bytes[cut] is the first byte to be dropped. While it is a continuation byte (binary
        // 10xxxxxx) the cut lies inside a character and moves back to that character's lead byte,
        // so the whole character goes. A three-byte character starting one byte before the limit
        // moves the cut back by one.
        qsizetype cut = BilingualTemplateBytes;
        while (cut > 0 && (uchar(bytes[cut]) & 0xC0) == 0x80)
            --cut;
        bytes.truncate(cut);
    }
    return bytes;
}

// The values as the dump prints them.
QString numberText(qint64 v) { return QString::number(v); }
// 255 gives "255 (0x0000ff)". A negative value from a file shows all eight hex digits: -1 gives
// "-1 (0xffffffff)". Setter::color accepts the first form back, so the two must change together.
QString colorText(qint32 v) { return QStringLiteral("%1 (0x%2)").arg(v).arg(quint32(v), 6, 16, QLatin1Char('0')); }
QString quotedText(const QString& t) { return QLatin1Char('"') + t + QLatin1Char('"'); }
QString layoutText(TicketLayout layout) { return ticketLayoutName(layout); }

// CRC-32 of IEEE 802.3 (reflected 0xEDB88320, as zlib's crc32), bit by bit: the block is
// under 200 bytes.
quint32 crc32(const char* data, qsizetype size) {
    quint32 crc = 0xFFFFFFFFu;
    for (qsizetype i = 0; i < size; ++i) {
        // The cast to uchar keeps a byte of 0x80 or more from being sign-extended over the upper
        // bits of crc.
        crc ^= uchar(data[i]);
        // 0u - (crc & 1u) is all ones when the lowest bit is set and 0 otherwise, so the
        // polynomial is mixed in just for a set bit, without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Four characters with no closing zero: whatever uses the tag has to pass the length 4 with it.
constexpr char ExtensionTag[4] = {'Z', 'M', 'E', 'X'};
// Tag, 16-bit version and 32-bit payload length, 10 bytes in all. The payload follows, then a
// 32-bit checksum that is not counted here.
constexpr int ExtensionHeader = 4 + 2 + 4;

// The lowest version of the block that holds every extension value off its default; 0
// when all are default (no block).
int extensionVersionFor(const SettingsRecord& r) {
    // The newest version is tested first, because a block also carries the fields of the versions
    // before its own. A record with a changed drive speed and a changed bilingual line gets
    // version 3, which holds both; with the drive alone changed it gets 2.
    if (!(r.options.bilingual == BilingualOptions{}))
        return 3;
    if (!(r.options.drive == DriveOptions{}) || !(r.options.control == ControlOptions{}))
        return 2;
    const auto zero = [](const DegitCellInfo& c) { return c == DegitCellInfo{}; };
    if (!(r.options.tickets == TicketOptions{}) || !std::all_of(r.moreCells.begin(), r.moreCells.end(), zero))
        return 1;
    return 0;
}

// The writing visitor: it appends the values in walk order and ignores numbers, names and limits.
// Nothing is checked or bounded here, so a value outside its limits reaches the file as it stands.
struct Writer {
    QByteArray out;
    void i16(int, const char*, const qint16& v, Limits = Int16) {
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    }
    void i32(int, const char*, const qint32& v, Limits = Int32) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    }
    void color(int n, const char* name, const qint32& v) { i32(n, name, v); }
    void layout(int n, const char* name, const TicketLayout& v) { i16(n, name, qint16(v)); }
    // The field takes BilingualTemplateBytes whatever the text's length, the rest filled with
    // zeros. A text that fills it exactly has no zero after it, which Reader::fixedText allows
    // for.
    void fixedText(int, const char*, const QString& t, const QString&) {
        QByteArray bytes = fixedTextBytes(t);
        bytes.append(BilingualTemplateBytes - bytes.size(), '\0');
        out.append(bytes);
    }
    void text(int n, const char* name, const QString& t) {
        QByteArray bytes = sjis::encodeLossy(t);
        // The count has 16 bits: a longer text is cut at a character boundary.
        if (bytes.size() > 0xFFFF) {
            // The walk has to start at the first byte, since a Shift-JIS trail byte can have the
            // value of a lead byte and a look at the cut alone would not tell them apart. With a
            // two-byte character at offset 65534, 65534 + 2 passes 65535, so the text is cut to
            // 65534 bytes.
            qsizetype cut = 0;
            for (qsizetype i = 0; i < bytes.size();) {
                const qsizetype len = sjis::isLeadByte(uchar(bytes[i])) && i + 1 < bytes.size() ? 2 : 1;
                if (i + len > 0xFFFF)
                    break;
                i += len;
                cut = i;
            }
            bytes.truncate(cut);
        }
        // The count is unsigned and i16 takes a signed number, so the bits are passed through:
        // 40000 goes in as -25536 and Reader::text gets 40000 back by reading a quint16.
        i16(n, name, static_cast<qint16>(static_cast<quint16>(bytes.size())));
        out.append(bytes);
    }
};

void appendExtension(QByteArray& out, const SettingsRecord& r, int version) {
    // A writer of its own, so that the checksum runs from the tag to the end of the payload and
    // takes in nothing of sections 1 to 11.
    Writer w;
    w.out.append(ExtensionTag, 4);
    w.i16(0, "", qint16(version));
    w.i32(0, "", qint32(settingsExtensionPayload(version)));
    visitExtension(r, w, version);
    // The checksum is worked out before i32 appends it, so it covers the tag, version, length and
    // payload but not itself. extensionProblem sums the same stretch.
    w.i32(0, "", qint32(crc32(w.out.constData(), w.out.size())));
    out.append(w.out);
}

// Reads fields while they fit; after the first that does not, reads nothing more.
struct Reader {
    explicit Reader(const QByteArray& bytes) : in(bytes) {}
    // A reference, not a copy: the bytes must outlive the reader.
    const QByteArray& in;
    // The start of the next field. It moves on only after a field has been read in full, so on a
    // failure it still points at the field that did not fit.
    qint64 pos = 0;
    SettingsReadResult result;
    // Where the fields read are listed; null when the caller wants the values alone.
    QList<SettingsField>* fields = nullptr;
    std::optional<int> badLayout;  // a layout number outside the layouts, as read
    // In the extension block a number outside its field's limits is brought into them,
    // and said so in `clamped`.
    bool clamp = false;
    QStringList clamped;

    // Call this before touching the bytes at pos: it tells whether `size` of them are there and
    // records the first failure. Once ok is false it refuses all further fields, so the walk runs
    // to its end without effect and the result keeps naming the field that broke it.
    bool take(int n, const char* name, qint64 size) {
        if (!result.ok)
            return false;
        // A field that ends exactly at the end of the file still fits. With 3 bytes left a 4-byte
        // field fails, and the offset reported is where that field begins.
        if (size > in.size() - pos) {
            result.ok = false;
            result.field = n;
            result.name = QString::fromUtf8(name);
            result.offset = pos;
            result.code = ReadPastEnd;
            result.description = QStringLiteral("ファイルの終わりを越えて読み込もうとしました（項目 %1「%2」、%3 バイト目）。")
                                     .arg(n)
                                     .arg(result.name)
                                     .arg(pos);
            return false;
        }
        return true;
    }
    void note(int n, const char* name, qint64 at, const QString& value) {
        if (fields)
            fields->append(SettingsField{n, QString::fromUtf8(name), at, value});
    }
    // When the field does not fit, v keeps the value it had before the call.
    void i16(int n, const char* name, qint16& v, Limits limits = Int16) {
        if (!take(n, name, 2))
            return;
        v = qFromLittleEndian<qint16>(in.constData() + pos);
        // For a field limited to 0 and 1, a stored 5 becomes 1 and a stored -3 becomes 0, each
        // with a line in `clamped`. With clamp off the number is kept as read.
        if (clamp && (v < limits.lo || v > limits.hi)) {
            const qint16 inRange = qint16(qBound(limits.lo, qint64(v), limits.hi));
            clamped << QStringLiteral("%1 %2 が %3 から %4 の外にあります。%5 として読みます")
                           .arg(QString::fromUtf8(name))
                           .arg(v)
                           .arg(limits.lo)
                           .arg(limits.hi)
                           .arg(inRange);
            v = inRange;
        }
        note(n, name, pos, numberText(v));
        pos += 2;
    }
    // The limits are ignored even with clamp set; the extension block holds no 32-bit field that
    // would need them.
    void i32(int n, const char* name, qint32& v, Limits = Int32) {
        if (!take(n, name, 4))
            return;
        v = qFromLittleEndian<qint32>(in.constData() + pos);
        note(n, name, pos, numberText(v));
        pos += 4;
    }
    void color(int n, const char* name, qint32& v) {
        if (!take(n, name, 4))
            return;
        v = qFromLittleEndian<qint32>(in.constData() + pos);
        note(n, name, pos, colorText(v));
        pos += 4;
    }
    void layout(int n, const char* name, TicketLayout& v) {
        if (!take(n, name, 2))
            return;
        const qint16 number = qFromLittleEndian<qint16>(in.constData() + pos);
        // The walk goes on, so that pos stays in step, but the number is kept: readExtension then
        // discards the whole block rather than take a layout the file did not name.
        if (number < 0 || number >= TicketLayoutCount)
            badLayout = number;
        v = ticketLayoutFromNumber(number);
        note(n, name, pos, layoutText(v));
        pos += 2;
    }
    void fixedText(int n, const char* name, QString& t, const QString& fallback) {
        if (!take(n, name, BilingualTemplateBytes))
            return;
        QByteArray bytes = in.mid(pos, BilingualTemplateBytes);
        // The text ends at the first zero byte. Without one it fills the field, and indexOf gives
        // -1.
        const qsizetype end = bytes.indexOf('\0');
        if (end >= 0)
            bytes.truncate(end);
        // Stateless makes a character broken off at the end of the field count as an error;
        // otherwise the decoder would hold the piece back for a next call that never comes.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        t = utf8.decode(bytes);
        if (utf8.hasError()) {
            clamped << QStringLiteral("%1 が UTF-8 ではありません。既定の文として読みます").arg(QString::fromUtf8(name));
            t = fallback;
        }
        note(n, name, pos, quotedText(t));
        // The whole field is passed over, however short the text in it was.
        pos += BilingualTemplateBytes;
    }
    void text(int n, const char* name, QString& t) {
        // Kept for the listing, as pos has moved past the text by the time it is noted.
        const qint64 at = pos;
        if (!take(n, name, 2))
            return;
        // Read unsigned, so texts of 32768 bytes and more keep their length.
        const qint64 count = qFromLittleEndian<quint16>(in.constData() + pos);
        // Asks again for the count and the text together, from the same pos. With a count of 300
        // and 100 bytes behind it, 302 do not fit, and the failure is placed at the count, where
        // the field starts.
        if (!take(n, name, 2 + count))
            return;
        t = sjis::decode(in.mid(pos + 2, count));
        pos += 2 + count;
        note(n, name, at, quotedText(t));
    }
};

// Why the bytes from `at` on are no sound extension block, or an empty text with the
// block's version in `version`.
QString extensionProblem(const QByteArray& in, qint64 at, int& version) {
    // The tests are ordered so that each reads only bytes an earlier one has found to be there:
    // four for the tag, ten for the header, then the payload and its checksum. Bytes after a
    // complete block are not objected to.
    const qint64 left = in.size() - at;
    if (left < 4)
        return QStringLiteral("セクション 11 の後の %1 バイトは拡張ブロックには足りません").arg(left);
    if (QByteArrayView(in.constData() + at, 4) != QByteArrayView(ExtensionTag, 4))
        return QStringLiteral("セクション 11 の後のバイトは拡張ブロックではありません（ZMEX の印がありません）");
    if (left < ExtensionHeader)
        return QStringLiteral("拡張ブロックが見出しの途中で切れています");
    version = qFromLittleEndian<quint16>(in.constData() + at + 4);
    // A payload of 0 stands for a version that settingsExtensionPayload does not know.
    const int payload = settingsExtensionPayload(version);
    if (payload == 0)
        return QStringLiteral("拡張ブロックの版 %1 はこのプログラムの知らない版です").arg(version);
    // Taken as unsigned into 64 bits, so a huge length stays a large positive number and the sums
    // below cannot overflow.
    const qint64 length = qFromLittleEndian<quint32>(in.constData() + at + 6);
    // The right side is what is left after header and checksum. With 10 to 13 bytes left it is
    // negative, so even a length of 0 is refused.
    if (length > left - ExtensionHeader - 4)
        return QStringLiteral("拡張ブロックの長さ %1 がファイルの終わりを越えています").arg(length);
    // arg fills the lowest number first, so the payload goes to %2 and the version to %3 although
    // %3 stands earlier in the text.
    if (length != payload)
        return QStringLiteral("拡張ブロックの長さ %1 が版 %3 の %2 バイトではありません").arg(length).arg(payload).arg(version);
    const qint64 checked = ExtensionHeader + length;
    if (qFromLittleEndian<quint32>(in.constData() + at + checked) != crc32(in.constData() + at, checked))
        return QStringLiteral("拡張ブロックのチェックサムが中身と合いません");
    return {};
}

// Reads the extension block after section 11 (ending at `at`) into the record: the block's
// values when it is sound, else the defaults. The fields read go to `fields` when given.
void readExtension(const QByteArray& in, qint64 at, SettingsRecord& record, SettingsReadResult& result,
                   QList<SettingsField>* fields) {
    const SettingsRecord defaults;
    // Copies just the groups that the extension block carries; the values of sections 1 to 11
    // already in the record stay.
    const auto takeExtension = [&record](const SettingsRecord& from) {
        record.options.tickets = from.options.tickets;
        record.options.drive = from.options.drive;
        record.options.control = from.options.control;
        record.options.bilingual = from.options.bilingual;
        record.moreCells = from.moreCells;
    };
    // Defaults go in first, so on each early return below the record holds none of the extension
    // values it had before the call.
    takeExtension(defaults);
    result.end = at;
    if (at == in.size())
        return;
    // Assumed until the block has passed all its tests; the returns below then leave a reason in
    // extensionNote.
    result.extension = SettingsExtension::Ignored;
    int version = 0;
    result.extensionNote = extensionProblem(in, at, version);
    if (!result.extensionNote.isEmpty())
        return;
    // The fields of the block's version; a later version's keep their defaults.
    SettingsRecord scratch;
    QList<SettingsField> read;
    Reader r(in);
    r.pos = at + ExtensionHeader;
    r.fields = &read;
    r.clamp = true;
    visitExtension(scratch, r, version);
    if (r.badLayout) {
        result.extensionNote = QStringLiteral("拡張ブロックのレイアウト %1 は 0 から %2 のどれでもありません")
                                   .arg(*r.badLayout)
                                   .arg(TicketLayoutCount - 1);
        return;
    }
    // A block that is taken can have a note too: the numbers brought into their limits and the
    // texts replaced by their defaults.
    result.extensionNote = r.clamped.join(QStringLiteral("。"));
    takeExtension(scratch);
    result.extension = SettingsExtension::Read;
    result.extensionVersion = version;
    // The end of the block, which can lie before the end of the file.
    result.end = at + settingsExtensionSize(version);
    if (fields)
        fields->append(read);
}

// Lists a record's fields with their values.
struct Lister {
    QList<SettingsField> fields;
    // The offset is -1 because the values come from a record and have no place in a file.
    void add(int n, const char* name, const QString& value) { fields.append({n, QString::fromUtf8(name), -1, value}); }
    void i16(int n, const char* name, const qint16& v, Limits = Int16) { add(n, name, numberText(v)); }
    void i32(int n, const char* name, const qint32& v, Limits = Int32) { add(n, name, numberText(v)); }
    void color(int n, const char* name, const qint32& v) { add(n, name, colorText(v)); }
    void layout(int n, const char* name, const TicketLayout& v) { add(n, name, layoutText(v)); }
    void text(int n, const char* name, const QString& t) { add(n, name, quotedText(t)); }
    void fixedText(int n, const char* name, const QString& t, const QString&) { add(n, name, quotedText(t)); }
};

// Sets the one field of its number from a value text.
struct Setter {
    // Both walks pass all their fields; the one whose number matches is changed and the rest are
    // left as they are.
    int target = 0;
    QString value;
    bool found = false;
    QString problem;

    // Also marks the field as found, which is how setSettingsField tells an unknown number from a
    // refused value.
    bool mine(int n) {
        if (n != target)
            return false;
        found = true;
        return true;
    }
    static QString fieldText(int n, const char* name) {
        return QStringLiteral("フィールド %1（%2）").arg(n).arg(QString::fromUtf8(name));
    }
    // Gives nothing for an empty text, a number too large for 64 bits, or anything beyond the
    // number itself, such as "12x" or " 5".
    std::optional<qint64> whole(const QString& text, int base = 10) const {
        bool ok = false;
        const qint64 v = text.toLongLong(&ok, base);
        // toLongLong takes blanks around the digits; a value is the digits alone.
        if (!ok || text.isEmpty() || text.front().isSpace() || text.back().isSpace())
            return std::nullopt;
        return v;
    }
    template <class T>
    void number(int n, const char* name, T& v, Limits limits) {
        if (!mine(n))
            return;
        const std::optional<qint64> x = whole(value);
        // Inside the limits the value also fits T, so the cast loses nothing. Otherwise v is left
        // alone and the message takes one of three forms: a single allowed value, two values, or a
        // range.
        if (x && *x >= limits.lo && *x <= limits.hi) {
            v = T(*x);
            return;
        }
        if (limits.lo == limits.hi)
            problem = QStringLiteral("%1 はいつも %2 です（\"%3\" ではなく）").arg(fieldText(n, name)).arg(limits.lo).arg(value);
        else if (limits.hi - limits.lo == 1)
            problem = QStringLiteral("%1 は %2 か %3 です（\"%4\" ではなく）")
                          .arg(fieldText(n, name))
                          .arg(limits.lo)
                          .arg(limits.hi)
                          .arg(value);
        else
            problem = QStringLiteral("%1 は %2 から %3 の整数です（\"%4\" ではなく）")
                          .arg(fieldText(n, name))
                          .arg(limits.lo)
                          .arg(limits.hi)
                          .arg(value);
    }
    void i16(int n, const char* name, qint16& v, Limits limits = Int16) { number(n, name, v, limits); }
    void i32(int n, const char* name, qint32& v, Limits limits = Int32) { number(n, name, v, limits); }
    void color(int n, const char* name, qint32& v) {
        if (!mine(n))
            return;
        // Decimal, hex with 0x, or both as the dump prints them.
        static const QRegularExpression form(
            QStringLiteral("^(?:([0-9]+)|0[xX]([0-9a-fA-F]+)|([0-9]+) \\(0[xX]([0-9a-fA-F]+)\\))$"));
        const QRegularExpressionMatch m = form.match(value);
        // Stays empty unless a form matches. "255", "0xFF" and "255 (0x0000ff)" all give 255,
        // while "255 (0x0000fe)" gives nothing because its two numbers disagree. A minus sign
        // matches no form.
        std::optional<qint64> x;
        if (m.hasMatch()) {
            if (!m.captured(1).isEmpty())
                x = whole(m.captured(1));
            else if (!m.captured(2).isEmpty())
                x = whole(m.captured(2), 16);
            else if (whole(m.captured(3)) == whole(m.captured(4), 16))
                x = whole(m.captured(3));
        }
        if (x && *x >= 0 && *x <= ColorMax) {
            v = qint32(*x);
            return;
        }
        problem = QStringLiteral("%1 は 10 進で 0 から %2、16 進で 0x000000 から 0x%3 の色です（0xBBGGRR、dump の表示のとおり。"
                                 "\"%4\" ではなく）")
                      .arg(fieldText(n, name))
                      .arg(ColorMax)
                      .arg(ColorMax, 0, 16)
                      .arg(value);
    }
    void layout(int n, const char* name, TicketLayout& v) {
        if (!mine(n))
            return;
        if (const std::optional<TicketLayout> layout = ticketLayoutFromName(value)) {
            v = *layout;
            return;
        }
        // The message names the layouts that would have been accepted.
        QStringList names;
        for (int i = 0; i < TicketLayoutCount; ++i)
            names << ticketLayoutName(static_cast<TicketLayout>(i));
        problem = QStringLiteral("%1 は %2 のどれかです（\"%3\" ではなく）")
                      .arg(fieldText(n, name), names.join(QStringLiteral(", ")), value);
    }
    void text(int n, const char* name, QString& t) {
        if (!mine(n))
            return;
        // Stricter than Writer::text, which encodes with loss: a character without a code is
        // refused and named here, so the user learns of it before anything is saved.
        const sjis::Encoded e = sjis::encode(value);
        if (!e.ok) {
            const QString code = QString::number(e.badChar.toUcs4().value(0), 16).toUpper();
            problem = QStringLiteral("%1: 文字 \"%2\"（U+%3）には Shift-JIS のコードがありません")
                          .arg(fieldText(n, name), e.badChar, code.rightJustified(4, QLatin1Char('0')));
            return;
        }
        // The file's count has 16 bits. A text that is too long is refused here, where
        // Writer::text would cut it.
        if (e.bytes.size() > 0xFFFF) {
            problem = QStringLiteral("%1 に入るのは Shift-JIS で 65535 バイトまでです（%2 ではなく）")
                          .arg(fieldText(n, name))
                          .arg(e.bytes.size());
            return;
        }
        // As the file will hold it: look-alikes mapped.
        t = sjis::decode(e.bytes);
    }
    void fixedText(int n, const char* name, QString& t, const QString&) {
        if (!mine(n))
            return;
        // Counted in UTF-8 bytes, not characters: a kana takes three. A longer text is refused, so
        // the cut in fixedTextBytes does not touch a value set this way.
        const qsizetype size = value.toUtf8().size();
        if (size > BilingualTemplateBytes) {
            problem = QStringLiteral("%1 に入るのは UTF-8 で %2 バイトまでです（%3 ではなく）")
                          .arg(fieldText(n, name))
                          .arg(BilingualTemplateBytes)
                          .arg(size);
            return;
        }
        t = value;
    }
};

}  // namespace

QByteArray encodeSettings(const SettingsRecord& record) {
    Writer w;
    visitFields(record, w);
    // Version 0 means that every extension value is at its default, and the file then ends with
    // section 11.
    if (const int version = extensionVersionFor(record))
        appendExtension(w.out, record, version);
    return w.out;
}

// Reads straight into the caller's record. On a file that is too short, the fields before the
// break are already overwritten and the extension values are as they were, so check ok before
// using the record, or pass a copy.
SettingsReadResult decodeSettings(const QByteArray& bytes, SettingsRecord& record) {
    Reader r(bytes);
    visitFields(record, r);
    if (r.result.ok)
        readExtension(bytes, r.pos, record, r.result, nullptr);
    else
        r.result.end = r.result.offset;
    return r.result;
}

// The same reading as decodeSettings, but into a record that is thrown away, with each field's
// number, name, offset and value listed. For a short file the list ends before the field that did
// not fit; `result` may be null.
QList<SettingsField> describeSettings(const QByteArray& bytes, SettingsReadResult* result) {
    QList<SettingsField> fields;
    SettingsRecord scratch;
    Reader r(bytes);
    r.fields = &fields;
    visitFields(scratch, r);
    if (r.result.ok)
        readExtension(bytes, r.pos, scratch, r.result, &fields);
    else
        r.result.end = r.result.offset;
    if (result)
        *result = r.result;
    return fields;
}

QList<SettingsField> settingsRecordFields(const SettingsRecord& record) {
    Lister l;
    visitFields(record, l);
    // Walks the newest version whatever the values are, so extension fields at their defaults are
    // listed although encodeSettings might write no block for them.
    visitExtension(record, l);
    return l.fields;
}

int findSettingsField(const QString& key) {
    // Numbers and names do not depend on the values, so a default record serves for the search.
    // Field numbers start at 1, which leaves 0 free for a key that matches nothing.
    const QList<SettingsField> fields = settingsRecordFields(SettingsRecord{});
    // The key must match exactly, letter case included, and a number must be written plainly: "7"
    // finds field 7 and "07" does not.
    for (const SettingsField& f : fields)
        if (key == QString::number(f.number) || key == f.name)
            return f.number;
    return 0;
}

QString setSettingsField(SettingsRecord& record, int number, const QString& value) {
    // The change is made on a copy, and the record is replaced only when the field exists and took
    // the value. Setting field 3 to "2" returns the message for 0 or 1 and leaves the record as it
    // was.
    SettingsRecord changed = record;
    Setter s;
    s.target = number;
    s.value = value;
    visitFields(changed, s);
    visitExtension(changed, s);
    if (!s.found)
        return QStringLiteral("フィールド %1 はありません").arg(number);
    if (!s.problem.isEmpty())
        return s.problem;
    record = changed;
    return {};
}

SettingsRecord firstStartRecord(const QDate& today) {
    SettingsRecord r;
    r.options.look.labelsOn = 1;
    // One colour for all three modes. The bytes are the same read from either end, so the 0xBBGGRR
    // order makes no difference to this value.
    r.options.look.labelColor = {0x80FF80, 0x80FF80, 0x80FF80};
    r.options.preview.fixedDate = today.toString(QStringLiteral("yyyy/MM/dd"));
    return r;
}

namespace {
// The smallest settings file: every text empty. Sections 1 to 11 hold 17 texts of a 16-bit
// byte count each and 358 bytes of numbers.
constexpr qint64 MinFileBytes = 17 * 2 + 358;
}  // namespace

// Why bytes cannot be a settings file, or empty when they can. Its numbers are small and
// its options 0 or -1, so it has NUL bytes, which a text file has not; its first field is
// a text whose byte count fits in the file; and no settings file is shorter than every
// text empty makes it.
QString notSettingsFileReason(const QByteArray& bytes, const SettingsReadResult& result) {
    const QString head = QStringLiteral("設定ファイル（.in4）ではありません: ");
    // An empty file passes this test, as there is no text to speak of; it is caught by the next
    // one, since its first field cannot be read.
    if (!bytes.isEmpty() && !bytes.contains('\0'))
        return head + QStringLiteral("%1 バイトのテキストのファイルです").arg(bytes.size());
    // `result` must come from decoding these same bytes. Failing at field 1 means that the first
    // two bytes, taken as a length, reach past the end, or that they are not both there.
    if (!result.ok && result.field == 1)
        return head + QStringLiteral("先頭のフィールド 1（%1）の長さがファイルの大きさ %2 バイトを超えます")
                          .arg(result.name)
                          .arg(bytes.size());
    // The least is 17 * 2 + 358 = 392 bytes. A longer file that breaks off in a later field gets
    // no reason here: it counts as a damaged settings file, not as some other kind of file.
    if (bytes.size() < MinFileBytes) {
        QString text = head + QStringLiteral("%1 バイトは最も小さい設定ファイル（%2 バイト）より短いです")
                                  .arg(bytes.size())
                                  .arg(MinFileBytes);
        if (!result.ok)
            text += QStringLiteral("。フィールド %1（%2）の途中、%3 バイト目で終わっています")
                        .arg(result.field)
                        .arg(result.name)
                        .arg(result.offset);
        return text;
    }
    return {};
}

QString settingsErrorMessage(int code, const QString& description) {
    return QStringLiteral("エラー Code:") + QString::number(code) + QStringLiteral("\r\n内容:") + description;
}

QString settingsFolder() { return settingsFolderFor(QCoreApplication::applicationDirPath()); }

QString settingsFolderFor(const QString& programDir) {
    // An installed program keeps its settings per user even where its folder may be
    // written (as root's /usr/bin).
    const QFileInfo dir(programDir);
    // All four conditions have to hold for the settings to stay beside the program; an empty or
    // missing folder leads to the per-user one.
    if (!programDir.isEmpty() && dir.isDir() && dir.isWritable() && !isInstalledProgramFolder(programDir))
        return programDir;
    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    // Made here because saving a file does not create the folder it goes into.
    QDir().mkpath(config);
    return config;
}

QString settingsSiblingPath(const QString& suffix) {
    return QDir(settingsFolder()).filePath(programBaseName() + suffix);
}

QString settingsFilePath() { return settingsSiblingPath(QStringLiteral(".in4")); }

SettingsWriteResult writeSettingsFile(const QString& path, const QByteArray& bytes) {
    // Turns the file's present error into a result, so it has to run before any call that changes
    // that error.
    const auto failed = [&path](const QFileDevice& f) {
        // The error numbers of the program's other file messages: 75 path or file access,
        // 70 no permission, 61 disk full.
        SettingsWriteResult r;
        r.ok = false;
        switch (f.error()) {
        case QFileDevice::PermissionsError: r.code = 70; break;
        case QFileDevice::ResourceError: r.code = 61; break;
        default: r.code = 75; break;
        }
        r.description =
            QStringLiteral("設定ファイル %1 を保存できませんでした（%2）。").arg(QDir::toNativeSeparators(path), f.errorString());
        return r;
    };
    // QSaveFile writes to a temporary file and puts it in the old one's place at commit, so a save
    // that fails before that leaves the old settings whole.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return failed(f);
    // flush hands the buffered bytes to the system now, so that a full disk shows here with its
    // own error.
    if (f.write(bytes) != bytes.size() || !f.flush()) {
        // Taken before cancelWriting, which replaces the error with one of its own.
        const SettingsWriteResult r = failed(f);
        f.cancelWriting();
        return r;
    }
    // Until commit succeeds nothing is saved, however well the writing went.
    if (!f.commit())
        return failed(f);
    return {};
}

SettingsFileRead readSettingsFile(const QString& path) {
    SettingsFileRead r;
    const QFileInfo info(path);
    // An empty path, a missing file and a folder all return the untouched result, so the caller
    // can tell "nothing to read" from Unreadable, which means a file is there but would not open.
    if (path.isEmpty() || !info.exists() || info.isDir())
        return r;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        r.state = SettingsFileState::Unreadable;
        r.code = f.error() == QFileDevice::PermissionsError ? 70 : 75;
        r.description = QStringLiteral("設定ファイルを読めませんでした（%1）。").arg(f.errorString());
        return r;
    }
    // A settings file is a few hundred bytes; anything past a megabyte is not one, and
    // only the first fields are read anyway.
    r.bytes = f.read(1 << 20);
    r.state = SettingsFileState::Read;
    return r;
}
