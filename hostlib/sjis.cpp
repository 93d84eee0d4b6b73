#include "sjis.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace sjis {
namespace {

constexpr const char* kCodec = "windows-31j";

QStringEncoder makeEncoder() { return QStringEncoder(kCodec, QStringConverter::Flag::Stateless); }
QStringDecoder makeDecoder() { return QStringDecoder(kCodec, QStringConverter::Flag::Stateless); }

// Encodes one code point (1 or 2 UTF-16 units); empty when CP932 has no code for it.
QByteArray encodeOne(QStringView ch) {
    QStringEncoder enc = makeEncoder();
    QByteArray out = enc.encode(ch);
    if (enc.hasError())
        return {};
    return out;
}

// Decodes one complete character (1 or 2 bytes); null when the bytes form none.
QString decodeOne(QByteArrayView bytes) {
    QStringDecoder dec = makeDecoder();
    QString out = dec.decode(bytes);
    if (dec.hasError() || out.isEmpty())
        return {};
    return out;
}

template <typename OnInvalid>
QString decodeWith(const QByteArray& bytes, OnInvalid onInvalid) {
    // Fast path: the whole text decodes cleanly.
    {
        QStringDecoder dec = makeDecoder();
        QString whole = dec.decode(bytes);
        if (!dec.hasError())
            return whole;
    }
    QString out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const qsizetype len = (isLeadByte(p[i]) && i + 1 < n) ? 2 : 1;
        QString ch = decodeOne(QByteArrayView(bytes.constData() + i, len));
        if (!ch.isNull()) {
            out += ch;
            i += len;
        } else {
            onInvalid(out);
            i += 1;  // resynchronise on the next byte so a following character is not swallowed
        }
    }
    return out;
}

}  // namespace

QString mapLookAlikes(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        switch (c.unicode()) {
        case 0x301C: c = QChar(0xFF5E); break;  // WAVE DASH → FULLWIDTH TILDE
        case 0x2212: c = QChar(0xFF0D); break;  // MINUS SIGN → FULLWIDTH HYPHEN-MINUS
        case 0x2016: c = QChar(0x2225); break;  // DOUBLE VERTICAL LINE → PARALLEL TO
        case 0x2014: c = QChar(0x2015); break;  // EM DASH → HORIZONTAL BAR
        case 0x00A2: c = QChar(0xFFE0); break;  // CENT SIGN
        case 0x00A3: c = QChar(0xFFE1); break;  // POUND SIGN
        case 0x00AC: c = QChar(0xFFE2); break;  // NOT SIGN
        default: break;
        }
    }
    return out;
}

Encoded encode(const QString& text) {
    const QString mapped = mapLookAlikes(text);
    Encoded result;
    QStringEncoder enc = makeEncoder();
    result.bytes = enc.encode(mapped);
    if (!enc.hasError())
        return result;
    // Find the first offending character for the message.
    result.bytes.clear();
    result.ok = false;
    for (qsizetype i = 0; i < mapped.size();) {
        const qsizetype len = (mapped.at(i).isHighSurrogate() && i + 1 < mapped.size()) ? 2 : 1;
        if (encodeOne(QStringView(mapped).mid(i, len)).isEmpty()) {
            result.badIndex = i;
            result.badChar = mapped.mid(i, len);
            break;
        }
        i += len;
    }
    return result;
}

QByteArray encodeLossy(const QString& text) {
    const QString mapped = mapLookAlikes(text);
    {
        QStringEncoder enc = makeEncoder();
        QByteArray whole = enc.encode(mapped);
        if (!enc.hasError())
            return whole;
    }
    QByteArray out;
    out.reserve(mapped.size() * 2);
    for (qsizetype i = 0; i < mapped.size();) {
        const qsizetype len = (mapped.at(i).isHighSurrogate() && i + 1 < mapped.size()) ? 2 : 1;
        QByteArray one = encodeOne(QStringView(mapped).mid(i, len));
        out += one.isEmpty() ? QByteArray("?") : one;
        i += len;
    }
    return out;
}

QString decode(const QByteArray& bytes) {
    return decodeWith(bytes, [](QString& out) { out += QChar(QChar::ReplacementCharacter); });
}

QString decodeDroppingInvalid(const QByteArray& bytes) {
    return decodeWith(bytes, [](QString&) {});
}

}  // namespace sjis
