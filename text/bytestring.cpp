// SPDX-License-Identifier: GPL-3.0-or-later
#include "bytestring.h"

#include <algorithm>
#include <limits>

#include "sjis.h"

// Measures and slices text in CP932 bytes by walking it one character at a time. Look-alikes are
// mapped first, then the byte position advances by each code's width, or by 1 for an unencodable
// character.
int LenB_ASCII(const QString& text) {
    const QString mapped = sjis::mapLookAlikes(text);
    qint64 bytes = 0;
    for (qsizetype i = 0, n = 0; i < mapped.size(); i += n) {
        const int code = sjis::codeAt(mapped, i, &n);
        bytes += code < 0 ? 1 : sjis::codeBytes(code);
    }
    return static_cast<int>(std::min<qint64>(bytes, std::numeric_limits<int>::max()));
}

QString MidB_ASCII(const QString& text, int start, int count) {
    if (count <= 0)
        return {};
    const qint64 from = start < 1 ? 0 : qint64(start) - 1;
    const qint64 to = from + count;
    const QString mapped = sjis::mapLookAlikes(text);
    QString out;
    qint64 pos = 0;  // byte offset of the character at i
    for (qsizetype i = 0, n = 0; i < mapped.size() && pos < to; i += n) {
        const int code = sjis::codeAt(mapped, i, &n);
        const int len = code < 0 ? 1 : sjis::codeBytes(code);
        // With start 2 and count 2 the window is [1, 3): "aあb" gives "あ", while "あい" gives ""
        // because each character crosses an edge.
        if (pos >= from && pos + len <= to)
            out += code < 0 ? QStringView(u"?") : QStringView(mapped).mid(i, n);
        pos += len;
    }
    return out;
}
