/*
 * Measures and cuts a text by its CP932 bytes: it is encoded, counted or sliced, and a slice is
 * decoded back.
 */
#include "bytestring.h"

#include "sjis.h"

int LenB_ASCII(const QString& text) {
    return static_cast<int>(sjis::encodeLossy(text).size());
}

QString MidB_ASCII(const QString& text, int start, int count) {
    if (count <= 0)
        return {};
    const QByteArray bytes = sjis::encodeLossy(text);
    // Turns the 1-based start into an offset: start 3 skips two bytes.
    const qsizetype from = start < 1 ? 0 : start - 1;
    if (from >= bytes.size())
        return {};
    return sjis::decodeDroppingInvalid(bytes.mid(from, count));
}
