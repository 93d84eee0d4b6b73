// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Conversion between Unicode text and Shift-JIS (code page 932), the byte form
// used by the fare data, announcement and settings files.

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace sjis {

// Result of a strict encoding: the bytes, or the first character CP932 cannot hold.
struct Encoded {
    QByteArray bytes;
    bool ok = true;
    qsizetype badIndex = -1;  // index in the (look-alike mapped) text of the first unencodable character
    QString badChar;          // that character (may be a surrogate pair)
};

// Replaces characters that CP932 lacks by their CP932 look-alikes (〜→～, −→－, ‖→∥, —→―, ¢→￠, £→￡, ¬→￢).
QString mapLookAlikes(const QString& text);

// Strict form for writing files: look-alikes are mapped, anything else unencodable is reported.
Encoded encode(const QString& text);

// Lenient form for display and measuring: unencodable characters become '?', as the
// Windows ANSI conversion does.
QByteArray encodeLossy(const QString& text);

// Decodes CP932 bytes. Bytes that form no character (an orphan lead byte at the end,
// an unassigned code) become U+FFFD; nothing is dropped silently and nothing crashes.
QString decode(const QByteArray& bytes);

// Decodes like decode(), but drops bytes that form no character instead of marking them.
// Used when a byte range may cut through a double-byte character.
QString decodeDroppingInvalid(const QByteArray& bytes);

// True when b starts a double-byte character in CP932.
constexpr bool isLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// UTF-16 units of the character at text[i]: 2 for a surrogate pair, else 1.
qsizetype charLength(QStringView text, qsizetype i);

// The CP932 code of the character at text[i] (look-alikes are not mapped here): the byte
// value for a single-byte character, lead * 256 + trail for a double-byte one, -1 when
// CP932 has no code for it (a lone surrogate has none). *length receives charLength.
int codeAt(QStringView text, qsizetype i, qsizetype* length = nullptr);

// Bytes of a code from codeAt: 1 or 2.
constexpr int codeBytes(int code) { return code > 0xFF ? 2 : 1; }

}  // namespace sjis
