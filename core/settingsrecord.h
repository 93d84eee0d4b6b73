// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The settings record: the settings as the settings file holds them, in eleven sections,
// in file order, and the extension block after them. Sections 1 to 6 are the option values
// (fields 1 to 65, optionvalues.h); sections 7 to 11 follow here. Positions are in units of
// 1/1440 inch.

#include <array>

#include "host.h"
#include "optionvalues.h"

// Section 7: the control panel's saved state (fields 66 to 72).
struct CtrlDataInfo {
    qint16 InputMode = 0;    // 66
    qint32 scrollSpeed = 1;  // 67 slider "ｽｸﾛｰﾙ速度"
    qint32 scrollWait = 0;   // 68 slider "ｽｸﾛｰﾙ間隔"
    qint16 lateNight = 0;    // 69 "深夜料金"
    qint16 preview = 0;      // 70 ">>"
    qint32 left = 0;         // 71
    qint32 top = 0;          // 72
    bool operator==(const CtrlDataInfo&) const = default;
};

// Section 8: the fare panel's place (fields 73, 74).
struct FormInfo {
    qint32 left = 0;
    qint32 top = 0;
    bool operator==(const FormInfo&) const = default;
};

// Section 11: one fare cell's digit settings.
struct DegitCellInfo {
    qint16 Shift = 0;
    qint16 ZeroMode = 0;
    qint16 FillZero = 0;
    bool operator==(const DegitCellInfo&) const = default;
};

inline constexpr int SettingsCellCount = 24;

// The extension block, after section 11: what the standard file has no place for (the
// ticket layout, the digit settings of fare cells 25 to 48, the drive's settings and the
// control socket's switch). Little-endian:
//    offset  size  value
//         0     4  tag "ZMEX" (ASCII)
//         4     2  version: 1, 2 or 3
//         6     4  payload length P: 148 for version 1, 158 for version 2, 484 for version 3
//        10     P  payload; a version's payload is the one before it with its own fields
//                  after (a later version only appends):
//                  version 1, 148 bytes, fields 165 to 238:
//                    165      tickets.layout            16-bit layout number 0..4 (ticketlayout.h)
//                    166      tickets.page_seconds      16-bit, 1..30
//                    167-238  cells 25..48              24 × (Shift, ZeroMode, FillZero), 16-bit each
//                  version 2, 10 bytes more, fields 239 to 243:
//                    239      drive.speed               16-bit 0..4: ×1, ×2, ×5, ×10, ×60
//                    240      drive.soon                16-bit 0 / 1: "まもなく" before arrivals
//                    241      drive.soon_seconds        16-bit, 5..300 (timetable seconds)
//                    242      drive.interval_seconds    16-bit, 10..120, without a route's times
//                    243      control.enabled           16-bit 0 / 1: the control socket
//                  version 3, 326 bytes more, fields 244 to 248:
//                    244      bilingual.line            16-bit 0 / 1: English names on the line in turn
//                    245      bilingual.speech          16-bit 0 / 1: an English announcement after each
//                    246      bilingual.line_seconds    16-bit, 1..30: each language's time when it fits
//                    247      bilingual.template_next   160 bytes: UTF-8, the rest zero
//                    248      bilingual.template_bound  160 bytes: UTF-8, the rest zero
//    10 + P     4  CRC-32 (IEEE 802.3, as zlib's) of bytes 0..9 + P: tag, version, length, payload
// 162 bytes in all for version 1, 172 for version 2, 498 for version 3. The block is
// written only when one of its values is off its default (the standard layout, 4 s, every
// extra cell 0; ×1, no "まもなく", 30 s, 30 s, no control socket; no English, 3 s, the
// two templates of optionvalues.h), in the lowest version that holds every value
// off its default: a file whose version-2 values are all default has the version-1 block,
// byte for byte, or none, so a file of the standard layout stays as it always was, and an
// older reader, which stops after section 11, never sees it.
// Reading: no bytes after section 11 is the defaults. A block that is cut, has another tag
// or an unknown version, a length other than its version's, a wrong checksum or a layout
// number outside 0..4 is ignored whole: the defaults stand, and the rest of the file loads
// as usual. A block of an earlier version leaves the later versions' values at their
// defaults. Page seconds and the later versions' numbers outside their ranges are clamped
// into them, the rest of the block being sound; a template's bytes that are not UTF-8 read
// as its default, said so in the note. The extra cells' digit settings are taken as
// read, as section 11's are (the cells bound them). Bytes after the block are ignored.
inline constexpr int SettingsExtensionVersion = 3;  // the latest
inline constexpr int SettingsExtensionPayloadV1 = 2 + 2 + 6 * (MaxPanelCells - SettingsCellCount);
inline constexpr int SettingsExtensionPayloadV2 = SettingsExtensionPayloadV1 + 5 * 2;
inline constexpr int SettingsExtensionPayloadV3 = SettingsExtensionPayloadV2 + 3 * 2 + 2 * BilingualTemplateBytes;
// A version's payload length and whole block size; 0 for a version this program does not know.
constexpr int settingsExtensionPayload(int version) {
    return version == 1   ? SettingsExtensionPayloadV1
           : version == 2 ? SettingsExtensionPayloadV2
           : version == 3 ? SettingsExtensionPayloadV3
                          : 0;
}
constexpr int settingsExtensionSize(int version) {
    return settingsExtensionPayload(version) ? 4 + 2 + 4 + settingsExtensionPayload(version) + 4 : 0;
}

struct SettingsRecord {
    OptionValues options;              // sections 1 to 6
    CtrlDataInfo ctrl;                 // section 7
    FormInfo form;                     // section 8
    CustomColors CustColors{};         // section 9: the colour picker's custom colours
    qint16 cellCount = SettingsCellCount;  // section 10: written as 24, read and ignored
    std::array<DegitCellInfo, SettingsCellCount> cells{};  // section 11: fare cells 1..24
    std::array<DegitCellInfo, MaxPanelCells - SettingsCellCount> moreCells{};  // cells 25..48, extension block
    // options.tickets (the layout and page seconds), options.drive, options.control and
    // options.bilingual travel in the extension block too.
    bool operator==(const SettingsRecord&) const = default;
};
