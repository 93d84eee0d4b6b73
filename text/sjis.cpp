// SPDX-License-Identifier: GPL-3.0-or-later
#include "sjis.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace sjis {
namespace {

constexpr const char* kCodec = "windows-31j";
constexpr qsizetype kBufferSize = 16;  // output space for one character, either way

// One encoder and one decoder per thread, reused for every character: opening a
// converter per call made long texts slow. The ICU converters behind them keep their
// error flag once it is set (resetState() clears the conversion state, not hasError()),
// so a reused converter cannot report a bad character. Each character is converted on
// its own instead and judged by its output: the encoder writes its substitute bytes or
// nothing for a character CP932 lacks, the decoder writes U+FFFD or U+001A, or more than
// one character, for bytes that form none.
struct Codec {
    QStringEncoder encoder{kCodec, QStringConverter::Flag::Stateless};
    QStringDecoder decoder{kCodec, QStringConverter::Flag::Stateless};
    QByteArray substitute;   // what the encoder writes for a character CP932 lacks
    QByteArray controlSub;   // the bytes that really are U+001A

    Codec() {
        char buf[kBufferSize];
        substitute = QByteArray(buf, encodeInto(buf, QStringView(u"\uFFFD")));
        controlSub = QByteArray(buf, encodeInto(buf, QStringView(u"\u001A")));
    }

    // Encodes one character into buf (kBufferSize bytes); returns the bytes written.
    qsizetype encodeInto(char* buf, QStringView ch) {
        Q_ASSERT(encoder.requiredSpace(ch.size()) <= kBufferSize);
        encoder.resetState();
        return encoder.appendToBuffer(buf, ch) - buf;
    }
};

// A conversion cache, not program state: each thread has its own converters.
thread_local Codec t_codec;

// Decodes one character (1 or 2 bytes) onto out; false when the bytes form none.
bool appendOne(QString& out, QByteArrayView bytes) {
    QStringDecoder& dec = t_codec.decoder;
    Q_ASSERT(dec.requiredSpace(bytes.size()) <= kBufferSize);
    QChar buf[kBufferSize];
    dec.resetState();
    const QChar* end = dec.appendToBuffer(buf, bytes);
    const qsizetype n = end - buf;
    const bool one = n == 1 || (n == 2 && buf[0].isHighSurrogate() && buf[1].isLowSurrogate());
    if (!one || buf[0] == QChar::ReplacementCharacter)
        return false;
    if (buf[0].unicode() == 0x1A && bytes != QByteArrayView(t_codec.controlSub))
        return false;
    out.append(buf, n);
    return true;
}

template <typename OnInvalid>
QString decodeWith(const QByteArray& bytes, OnInvalid onInvalid) {
    QString out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const qsizetype len = (isLeadByte(p[i]) && i + 1 < n) ? 2 : 1;
        if (appendOne(out, QByteArrayView(bytes.constData() + i, len))) {
            i += len;
        } else {
            onInvalid(out);
            i += 1;  // resynchronise on the next byte so a following character is not swallowed
        }
    }
    return out;
}

void appendCode(QByteArray& out, int code) {
    if (code > 0xFF)
        out.append(char(code >> 8));
    out.append(char(code & 0xFF));
}

}  // namespace

qsizetype charLength(QStringView text, qsizetype i) {
    return (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ? 2 : 1;
}

int codeAt(QStringView text, qsizetype i, qsizetype* length) {
    const qsizetype n = charLength(text, i);
    if (length)
        *length = n;
    char buf[kBufferSize];
    const qsizetype len = t_codec.encodeInto(buf, text.mid(i, n));
    if (len == 0 || QByteArrayView(buf, len) == QByteArrayView(t_codec.substitute))
        return -1;
    const auto b0 = static_cast<unsigned char>(buf[0]);
    if (len == 1 && !isLeadByte(b0))
        return b0;
    if (len == 2 && isLeadByte(b0))
        return b0 * 256 + static_cast<unsigned char>(buf[1]);
    return -1;
}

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
    result.bytes.reserve(mapped.size() * 2);
    for (qsizetype i = 0, n = 0; i < mapped.size(); i += n) {
        const int code = codeAt(mapped, i, &n);
        if (code < 0) {
            result.bytes.clear();
            result.ok = false;
            result.badIndex = i;
            result.badChar = mapped.mid(i, n);
            break;
        }
        appendCode(result.bytes, code);
    }
    return result;
}

QByteArray encodeLossy(const QString& text) {
    const QString mapped = mapLookAlikes(text);
    QByteArray out;
    out.reserve(mapped.size() * 2);
    for (qsizetype i = 0, n = 0; i < mapped.size(); i += n) {
        const int code = codeAt(mapped, i, &n);
        appendCode(out, code < 0 ? '?' : code);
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
