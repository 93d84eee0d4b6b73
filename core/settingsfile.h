// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The settings file (.in4): the byte image of the settings record.
//
// No header, no padding, little-endian; 16-bit values signed; colours signed 32-bit
// 0x00BBGGRR; a text is a 16-bit byte count and that many Shift-JIS bytes; options -1
// chosen / 0 not, checks 0 / 1, lists the 0-based entry or -1. Sections in order:
//    1 FolderInfo   fields 1-2     texts
//    2 PanelInfo    fields 3-19    34 bytes + 3 texts
//    3 DigitInfo    fields 20-32   32 bytes
//    4 ChimeiInfo   fields 33-40   22 bytes
//    5 SoundInfo    fields 41-59   18 bytes + 10 texts
//    6 PreviewInfo  fields 60-65   8 bytes + 2 texts
//    7 CtrlDataInfo fields 66-72   22 bytes
//    8 FormInfo     fields 73-74   8 bytes
//    9 CustColors   17 colours     68 bytes
//   10 cell count   16-bit, written as 24, read and ignored
//   11 24 × (Shift, ZeroMode, FillZero), 144 bytes
// Sections 7 to 11 are the last 244 bytes of every file without an extension block; the
// extension block (settingsrecord.h) may follow them. settingsfile.cpp lists every field
// once, with its number and name; encoder, decoder, the dump and the settings tool share it.

#include <QByteArray>
#include <QDate>
#include <QString>
#include <functional>

#include "settingsrecord.h"

// The bytes of the record.
QByteArray encodeSettings(const SettingsRecord& record);

// What came of the bytes after section 11.
enum class SettingsExtension {
    None,     // none: the extension's defaults
    Read,     // a sound extension block
    Ignored,  // a damaged or unknown block: the extension's defaults, see extensionNote
};

struct SettingsReadResult {
    bool ok = true;
    int field = 0;      // the field (1..74; 75.. for sections 9 to 11) that did not fit
    QString name;       // its name
    qint64 offset = 0;  // where it started
    int code = 0;       // the error number of the message (62: read past the end)
    QString description;
    // Only when sections 1 to 11 were read whole:
    SettingsExtension extension = SettingsExtension::None;
    QString extensionNote;  // why the block was ignored, or what in it was clamped
    int extensionVersion = 0;  // the version of a sound block, else 0
    qint64 end = 0;         // the bytes taken: to the end of section 11, or of a sound block
};

// Reads a file image into the record field by field. A file that ends early stops at the
// first field that does not fit, inside the image: the fields before it are set, the rest
// (and the extension) keep what the record held. After a whole section 11 the extension
// block is read; a missing or damaged one sets the extension's defaults and still reads
// as ok. Bytes after the block are ignored.
SettingsReadResult decodeSettings(const QByteArray& bytes, SettingsRecord& record);

// One field as the dump tool prints it.
struct SettingsField {
    int number = 0;        // field number; sections 9 to 11 and the extension continue after 74
    QString name;
    qint64 offset = 0;     // -1 for a field of a record rather than of a file image
    QString value;         // texts decoded and quoted, numbers in decimal, colours also as
                           // hex, the ticket layout by its name
};
// Every field of a file image in order; reading stops where the image stops making sense.
// The extension block's fields follow section 11's when the image holds a sound block.
QList<SettingsField> describeSettings(const QByteArray& bytes, SettingsReadResult* result = nullptr);

// Every field of a record as the dump would show it, the extension's always (offsets -1).
QList<SettingsField> settingsRecordFields(const SettingsRecord& record);
// The field a tool names, by its number or by its name as the dump prints it; 0 for none.
int findSettingsField(const QString& key);
// Sets field `number` of the record from a value text: a number in decimal within the
// field's range (a check 0 or 1, an option -1 or 0, a list -1 for none or an entry of
// it), a colour also in hex as the dump prints it ("0x80ff80", or the dump's
// "8454016 (0x80ff80)"), a text as it is (Shift-JIS, at most 65535 bytes), the ticket
// layout by its name. Returns the problem, the record unchanged, or an empty text.
QString setSettingsField(SettingsRecord& record, int number, const QString& value);

// The record of a first start: the option defaults, the start's built-in look (labels on,
// label colour 0x80FF80 in every backlight mode) and today's date as the fixed date.
SettingsRecord firstStartRecord(const QDate& today);

// The message box text of a failed load or save: "エラー Code:" + number + CR LF +
// "内容:" + description.
QString settingsErrorMessage(int code, const QString& description);

// Where the settings live: the program's folder when it may be written and is not the
// bin/ folder of an installed program, otherwise the user's configuration folder (created
// when needed). Both reading and writing use it.
QString settingsFolder();
// The same rule for a given program folder.
QString settingsFolderFor(const QString& programDir);
// The settings file: the settings folder, the executable's base name and ".in4".
QString settingsFilePath();
// Another file of the program's beside it (the voice settings): same folder, base name +
// the suffix.
QString settingsSiblingPath(const QString& suffix);

struct SettingsWriteResult {
    bool ok = true;
    int code = 0;
    QString description;
};
// Writes the image atomically: beside the file, flushed, renamed over the old one. A
// failed save leaves the old file byte for byte.
SettingsWriteResult writeSettingsFile(const QString& path, const QByteArray& bytes);

// Why bytes cannot be a settings file at all (a text file, a first text longer than the
// file, fewer bytes than the smallest settings file), or empty when they can; `result`
// is what decodeSettings made of them.
QString notSettingsFileReason(const QByteArray& bytes, const SettingsReadResult& result);

enum class SettingsFileState { Missing, Read, Unreadable };
struct SettingsFileRead {
    SettingsFileState state = SettingsFileState::Missing;
    QByteArray bytes;
    int code = 0;
    QString description;
};
// Reads the file whole. No file and a name that is not a valid file name are Missing.
SettingsFileRead readSettingsFile(const QString& path);
