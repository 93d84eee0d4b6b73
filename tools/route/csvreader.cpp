// SPDX-License-Identifier: GPL-3.0-or-later
#include "csvreader.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr bool isBlankByte(char c) { return c == ' ' || c == '\t'; }
constexpr bool isRecordEnd(char c) { return c == '\r' || c == '\n'; }

// The bytes that end an unquoted field or fault it.
constexpr auto Special = [] {
    std::array<bool, 256> t{};
    t[','] = t['"'] = t['\r'] = t['\n'] = true;
    return t;
}();

// Bytes asked of a source at a time. At most 64 KB: a larger buffer is mapped and unmapped
// for every file under AddressSanitizer, which made the import's fuzz target five times
// slower (each input opens seven files); records longer than that still grow the buffer.
constexpr qsizetype ChunkBytes = 64 * 1024;

// The well-formed UTF-8 at the start of b[0..n): its length. bad receives the index of the
// first NUL byte or byte that starts no well-formed sequence, or -1. A sequence cut by the
// end is bad only when atEnd; otherwise the length stops before it.
qsizetype checkUtf8(const char* bytes, qsizetype n, bool atEnd, qsizetype& bad) {
    const auto* u = reinterpret_cast<const unsigned char*>(bytes);
    bad = -1;
    qsizetype i = 0;
    for (;;) {
        // Eight ASCII bytes at a time, none of them NUL.
        while (n - i >= 8) {
            quint64 w;
            std::memcpy(&w, u + i, 8);
            const bool zero = ((w - 0x0101010101010101ULL) & ~w & 0x8080808080808080ULL) != 0;
            if ((w & 0x8080808080808080ULL) != 0 || zero)
                break;
            i += 8;
        }
        if (i >= n)
            return n;
        const unsigned char b = u[i];
        if (b == 0) {
            bad = i;
            return i;
        }
        if (b < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        char32_t cp = 0, least = 0;
        if ((b & 0xE0) == 0xC0) {
            length = 2, cp = b & 0x1F, least = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            length = 3, cp = b & 0x0F, least = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            length = 4, cp = b & 0x07, least = 0x10000;
        } else {
            bad = i;
            return i;
        }
        const qsizetype have = std::min<qsizetype>(length, n - i);
        for (qsizetype k = 1; k < have; ++k) {
            if ((u[i + k] & 0xC0) != 0x80) {
                bad = i;
                return i;
            }
            cp = (cp << 6) | (u[i + k] & 0x3F);
        }
        if (have < length) {
            if (atEnd)
                bad = i;
            return i;
        }
        if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            bad = i;
            return i;
        }
        i += length;
    }
}

QString sizeText(qsizetype bytes) {
    if (bytes % (1024 * 1024) == 0)
        return QStringLiteral("%1 MiB").arg(bytes / (1024 * 1024));
    if (bytes % 1024 == 0)
        return QStringLiteral("%1 KiB").arg(bytes / 1024);
    return QStringLiteral("%1 バイト").arg(bytes);
}

}  // namespace

qsizetype firstNonUtf8(const QByteArray& bytes) {
    qsizetype bad = -1;
    checkUtf8(bytes.constData(), bytes.size(), true, bad);
    return bad;
}

QStringList CsvRecord::fields() const {
    QStringList out;
    out.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        out << field(i);
    return out;
}

bool CsvRecord::isBlank() const {
    for (qsizetype i = 0; i < size(); ++i) {
        if (quoted(i))
            return false;
        const QByteArrayView b = bytes(i);
        bool ascii = true;
        for (char c : b) {
            if (static_cast<unsigned char>(c) >= 0x80)
                ascii = false;
            else if (c != ' ' && c != '\t' && c != '\v' && c != '\f')
                return false;
        }
        // Other blanks (U+3000 and the like) as QString::trimmed() knows them.
        if (!ascii && !QString::fromUtf8(b).trimmed().isEmpty())
            return false;
    }
    return true;
}

CsvReader::CsvReader(const QByteArray& utf8, const CsvLimits& limits) : m_limits(limits), m_buf(utf8) {
    m_avail = m_filled = m_buf.size();
    m_eof = true;
    // The whole text is there: a fault anywhere in its encoding refuses it before any record.
    if (begin() && !failed()) {
        qsizetype bad = -1;
        checkUtf8(m_buf.constData(), m_buf.size(), true, bad);
        if (bad >= 0)
            failUtf8(bad);
    }
}

CsvReader::CsvReader(ByteSource& source, const CsvLimits& limits) : m_source(&source), m_limits(limits) {}

bool CsvReader::fail(qsizetype index, const QString& message) {
    m_error = message;
    m_errorPosition = position(m_base + index);
    return false;
}

bool CsvReader::failUtf8(qsizetype index) {
    if (m_buf.at(index) == '\0')
        return fail(index, QStringLiteral("UTF-8 のテキストではありません（NUL バイトがあります。UTF-16 ならば "
                                          "iconv -f UTF-16 -t UTF-8 などで UTF-8 に変換してください）"));
    return fail(index, QStringLiteral("UTF-8 ではありません（バイト 0x%1）。Shift-JIS ならば "
                                      "iconv -f CP932 -t UTF-8 などで UTF-8 に変換してください")
                           .arg(QString::number(static_cast<unsigned char>(m_buf.at(index)), 16).toUpper()));
}

bool CsvReader::failUtf16() {
    const bool le = m_buf.startsWith("\xFF\xFE");
    return fail(0, QStringLiteral("UTF-8 ではなく UTF-16 です（先頭にバイト順マーク %1）。"
                                  "iconv -f UTF-16 -t UTF-8 などで UTF-8 に変換してください")
                       .arg(le ? QStringLiteral("FF FE") : QStringLiteral("FE FF")));
}

// The start of the text: UTF-16 is refused (fill() does it for a source), a UTF-8
// byte-order mark skipped.
bool CsvReader::begin() {
    m_started = true;
    if (m_source) {
        qsizetype at = 2;
        fill(at);  // up to three bytes, or the text's end
        if (failed())
            return false;
    } else if (m_buf.startsWith("\xFF\xFE") || m_buf.startsWith("\xFE\xFF")) {
        return failUtf16();
    }
    if (QByteArrayView(m_buf.constData(), m_filled).startsWith("\xEF\xBB\xBF"))
        m_bodyStart = m_rec = m_pos = 3;
    return true;
}

bool CsvReader::fill(qsizetype& at) {
    while (at >= m_avail) {
        if (!m_source || failed())
            return false;
        if (m_eof) {
            // A character cut by the end of the text.
            if (m_avail < m_filled)
                failUtf8(m_avail);
            return false;
        }
        // Keep the current record only: move it to the front.
        if (m_rec > 0) {
            const qsizetype shift = m_rec;
            std::memmove(m_buf.data(), m_buf.constData() + shift, static_cast<size_t>(m_filled - shift));
            m_base += shift;
            m_rec = 0;
            m_pos -= shift;
            m_avail -= shift;
            m_filled -= shift;
            at -= shift;
        }
        // Room for a chunk, or for what a source that knows its size still holds, and one
        // byte more to see its end in the same read.
        qsizetype want = ChunkBytes;
        if (const std::optional<qint64> left = m_source->left())
            want = static_cast<qsizetype>(std::clamp<qint64>(*left + 1, 1, ChunkBytes));
        if (m_buf.size() - m_filled < want)
            m_buf.resize(std::max<qsizetype>(m_buf.size() * 2, m_filled + want));
        const qint64 n = m_source->read(m_buf.data() + m_filled, m_buf.size() - m_filled);
        if (n < 0) {
            m_error = m_source->error();
            m_sourceFailed = true;
            return false;
        }
        if (n == 0)
            m_eof = true;
        m_filled += n;
        if (m_base == 0 && m_avail == 0) {
            // The first two bytes tell UTF-16, which is no UTF-8 at all.
            if (m_filled < 2 && !m_eof)
                continue;
            const QByteArrayView head(m_buf.constData(), m_filled);
            if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF"))
                return failUtf16();
        }
        qsizetype bad = -1;
        m_avail += checkUtf8(m_buf.constData() + m_avail, m_filled - m_avail, m_eof, bad);
        if (bad >= 0)
            return failUtf8(m_avail);
    }
    return true;
}

int CsvReader::breaksIn(qsizetype from, qsizetype to) const {
    const char* b = m_buf.constData();
    int breaks = 0;
    for (qsizetype i = from; i < to; ++i)
        if (b[i] == '\n' || (b[i] == '\r' && (i + 1 >= m_filled || b[i + 1] != '\n')))
            ++breaks;
    return breaks;
}

CsvPosition CsvReader::position(qint64 offset) const {
    // The current record starts a line; count the lines from there, or from the text's
    // start for an earlier offset of a whole text.
    const bool fromStart = !m_source && offset - m_base < m_rec;
    const qsizetype from = fromStart ? 0 : m_rec;
    const qsizetype at = static_cast<qsizetype>(std::clamp<qint64>(offset - m_base, from, m_filled));
    const char* b = m_buf.constData();
    qsizetype lineStart = from;
    int line = fromStart ? 1 : m_line;
    for (qsizetype i = from; i < at; ++i) {
        if (b[i] == '\n' || (b[i] == '\r' && (i + 1 >= m_filled || b[i + 1] != '\n'))) {
            ++line;
            lineStart = i + 1;
        }
    }
    // Characters before the offset on its line: every byte that does not continue one.
    int column = 1;
    for (qsizetype i = std::max<qsizetype>(lineStart, static_cast<qsizetype>(m_bodyStart - m_base)); i < at; ++i)
        if ((static_cast<unsigned char>(b[i]) & 0xC0) != 0x80)
            ++column;
    return {line, column};
}

void CsvReader::skipEmptyLines() {
    if (failed() || (!m_started && !begin()))
        return;
    for (;;) {
        m_rec = m_pos;
        m_line = m_nextLine;
        qsizetype p = m_pos;
        if (p >= m_avail && !fill(p))
            return;  // the end, or a fault
        const char* b = m_buf.constData();
        int lines = 0;
        while (p < m_avail) {
            if (b[p] == '\n') {
                ++p, ++lines;
            } else if (b[p] == '\r' && p + 1 < m_avail) {
                p += b[p + 1] == '\n' ? 2 : 1;
                ++lines;
            } else if (b[p] == '\r' && m_eof && m_avail == m_filled) {
                ++p, ++lines;  // a CR that ends the text
            } else {
                break;
            }
        }
        m_pos = m_rec = p;
        m_line = m_nextLine += lines;
        if (p < m_avail && b[p] != '\r')
            return;  // a record starts here
        if (p < m_avail) {
            // A CR at the end of what is read: what follows it decides.
            qsizetype next = p + 1;
            if (!fill(next) && failed())
                return;
        }
    }
}

bool CsvReader::next(CsvRecord& record) {
    record.m_count = 0;
    m_copies.clear();
    if (failed())
        return false;
    if (!m_started && !begin())
        return false;
    m_rec = m_pos;
    m_line = m_nextLine;
    qsizetype p = m_pos;
    if (!fill(p))
        return false;  // the end, or a fault
    bool breakInQuotes = false;
    // Whether the byte at m_buf[at] can be read, reading on when it is past what is there.
    const auto have = [this](qsizetype& at) { return at < m_avail || fill(at); };
    const auto tooLong = [&](qsizetype from, const QString& what, qsizetype limit) {
        return fail(from, QStringLiteral("%1が大きすぎます（%2 まで）").arg(what, sizeText(limit)));
    };
    // Positions below are indices of m_buf; have() may move the record to the front and
    // shifts them by m_rec's change, so they are kept relative to the record while it runs.
    qsizetype fieldRel = 0;
    for (;;) {
        if (static_cast<qsizetype>(record.m_count) >= m_limits.fields)
            return fail(m_rec, QStringLiteral("項目が多すぎます（%1 個まで）").arg(m_limits.fields));
        CsvRecord::Field field;
        qsizetype rel = fieldRel;
        // Blanks before a quoted field; most fields start with neither.
        qsizetype first = m_rec + rel;
        const bool plain = first < m_avail && !isBlankByte(m_buf.at(first)) && m_buf.at(first) != '"';
        while (!plain) {
            qsizetype at = m_rec + rel;
            if (!have(at)) {
                if (failed())
                    return false;
                break;
            }
            if (!isBlankByte(m_buf.at(at)))
                break;
            if (++rel - fieldRel > m_limits.fieldBytes)
                return tooLong(m_rec + fieldRel, QStringLiteral("フィールド"), m_limits.fieldBytes);
        }
        qsizetype at = m_rec + rel;
        const bool quoted = !plain && have(at) && m_buf.at(at) == '"';
        if (failed())
            return false;
        if (quoted) {
            const qsizetype open = rel++;
            field.offset = m_base + m_rec + open;
            field.quoted = true;
            qsizetype segment = rel;  // the text not yet copied
            const qsizetype copyStart = m_copies.size();
            for (;;) {
                if (rel - open - 1 > m_limits.fieldBytes)
                    return tooLong(m_rec + open, QStringLiteral("フィールド"), m_limits.fieldBytes);
                if (rel > m_limits.recordBytes)
                    return tooLong(m_rec, QStringLiteral("レコード"), m_limits.recordBytes);
                at = m_rec + rel;
                if (!have(at)) {
                    if (failed())
                        return false;
                    return fail(m_rec + open, QStringLiteral("引用符 \" が閉じられていません"));
                }
                const char* b = m_buf.constData();
                const char* q = static_cast<const char*>(std::memchr(b + at, '"', static_cast<size_t>(m_avail - at)));
                if (!q) {
                    rel = m_avail - m_rec;
                    continue;
                }
                const qsizetype quoteRel = (q - b) - m_rec;
                qsizetype after = m_rec + quoteRel + 1;
                const bool doubled = have(after) && m_buf.at(after) == '"';
                if (failed())
                    return false;
                if (doubled) {
                    m_copies.append(m_buf.constData() + m_rec + segment, quoteRel + 1 - segment);
                    field.copied = true;
                    rel = segment = quoteRel + 2;
                    continue;
                }
                if (quoteRel - open - 1 > m_limits.fieldBytes)
                    return tooLong(m_rec + open, QStringLiteral("フィールド"), m_limits.fieldBytes);
                const char* text = m_buf.constData() + m_rec + open + 1;
                const qsizetype textLength = quoteRel - open - 1;
                if (std::memchr(text, '\n', static_cast<size_t>(textLength)) ||
                    std::memchr(text, '\r', static_cast<size_t>(textLength)))
                    breakInQuotes = true;
                if (field.copied) {
                    m_copies.append(m_buf.constData() + m_rec + segment, quoteRel - segment);
                    field.begin = copyStart;
                    field.length = m_copies.size() - copyStart;
                } else {
                    field.begin = open + 1;
                    field.length = textLength;
                }
                rel = quoteRel + 1;
                break;
            }
            // Blanks after it, then a comma or the record's end.
            for (;;) {
                at = m_rec + rel;
                if (!have(at) || !isBlankByte(m_buf.at(at)))
                    break;
                if (++rel > m_limits.recordBytes)
                    return tooLong(m_rec, QStringLiteral("レコード"), m_limits.recordBytes);
            }
            if (failed())
                return false;
            at = m_rec + rel;
            if (have(at) && m_buf.at(at) != ',' && !isRecordEnd(m_buf.at(at)))
                return fail(at, QStringLiteral("閉じた引用符 \" の後に文字があります（フィールドの中の \" は \"\" と書きます）"));
            if (failed())
                return false;
        } else {
            rel = fieldRel;
            field.offset = m_base + m_rec + rel;
            field.begin = rel;
            for (;;) {
                at = m_rec + rel;
                if (!have(at)) {
                    if (failed())
                        return false;
                    break;
                }
                const char* b = m_buf.constData();
                qsizetype i = at;
                while (i < m_avail && !Special[static_cast<unsigned char>(b[i])])
                    ++i;
                rel = i - m_rec;
                if (rel - field.begin > m_limits.fieldBytes)
                    return tooLong(m_rec + field.begin, QStringLiteral("フィールド"), m_limits.fieldBytes);
                if (rel > m_limits.recordBytes)
                    return tooLong(m_rec, QStringLiteral("レコード"), m_limits.recordBytes);
                if (i == m_avail)
                    continue;
                if (b[i] == '"')
                    return fail(i, QStringLiteral("引用符 \" がフィールドの途中にあります（引用するならフィールド全体を "
                                                  "\"…\" で囲み、中の \" は \"\" と書きます）"));
                break;
            }
            field.length = rel - field.begin;
        }
        if (rel > m_limits.recordBytes)
            return tooLong(m_rec, QStringLiteral("レコード"), m_limits.recordBytes);
        if (record.m_count == record.m_fields.size())
            record.m_fields.emplace_back();
        record.m_fields[record.m_count++] = field;
        record.end = m_base + m_rec + rel;
        at = m_rec + rel;
        if (!have(at)) {
            if (failed())
                return false;
            m_pos = m_rec + rel;
            m_nextLine = m_line + (breakInQuotes ? breaksIn(m_rec, m_pos) : 0);
            break;
        }
        const char c = m_buf.at(at);
        if (c == ',') {
            fieldRel = rel + 1;
            continue;
        }
        // The record's end: CR LF, LF or a lone CR.
        const qsizetype endRel = rel;
        qsizetype lf = at + 1;
        const bool crlf = c == '\r' && have(lf) && m_buf.at(lf) == '\n';
        if (failed())
            return false;
        m_pos = m_rec + endRel + (crlf ? 2 : 1);
        m_nextLine = m_line + 1 + (breakInQuotes ? breaksIn(m_rec, m_rec + endRel) : 0);
        break;
    }
    record.start = m_base + m_rec;
    record.m_bytes = m_buf.constData() + m_rec;
    record.m_copies = m_copies.constData();
    return true;
}
