// SPDX-License-Identifier: GPL-3.0-or-later
#include "csvreader.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr bool isBlankByte(char c) { return c == ' ' || c == '\t'; }
constexpr bool isRecordEnd(char c) { return c == '\r' || c == '\n'; }

}  // namespace

qsizetype firstNonUtf8(const QByteArray& bytes) {
    const auto* u = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char b = u[i];
        if (b == 0)
            return i;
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
            return i;
        }
        if (n - i < length)
            return i;
        for (int k = 1; k < length; ++k) {
            if ((u[i + k] & 0xC0) != 0x80)
                return i;
            cp = (cp << 6) | (u[i + k] & 0x3F);
        }
        if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return i;
        i += length;
    }
    return -1;
}

bool CsvRecord::isBlank() const {
    for (qsizetype i = 0; i < fields.size(); ++i)
        if (quoted.at(i) || !fields.at(i).trimmed().isEmpty())
            return false;
    return true;
}

CsvReader::CsvReader(const QByteArray& utf8) : m_bytes(utf8) {
    // Line starts, for positions: after LF, after a CR not followed by LF.
    m_lineStarts.push_back(0);
    const qsizetype n = m_bytes.size();
    const char* b = m_bytes.constData();
    for (qsizetype i = 0; i < n; ++i) {
        if (b[i] == '\n' || (b[i] == '\r' && (i + 1 == n || b[i + 1] != '\n')))
            m_lineStarts.push_back(i + 1);
    }
    if (m_bytes.startsWith("\xFF\xFE") || m_bytes.startsWith("\xFE\xFF")) {
        fail(0, QStringLiteral("UTF-8 ではなく UTF-16 です（先頭にバイト順マーク %1）。"
                               "iconv -f UTF-16 -t UTF-8 などで UTF-8 に変換してください")
                    .arg(m_bytes.startsWith("\xFF") ? QStringLiteral("FF FE") : QStringLiteral("FE FF")));
        return;
    }
    const qsizetype bad = firstNonUtf8(m_bytes);
    if (bad >= 0) {
        if (m_bytes.at(bad) == '\0')
            fail(bad, QStringLiteral("UTF-8 のテキストではありません（NUL バイトがあります。UTF-16 ならば "
                                     "iconv -f UTF-16 -t UTF-8 などで UTF-8 に変換してください）"));
        else
            fail(bad, QStringLiteral("UTF-8 ではありません（バイト 0x%1）。Shift-JIS ならば "
                                     "iconv -f CP932 -t UTF-8 などで UTF-8 に変換してください")
                          .arg(QString::number(static_cast<unsigned char>(m_bytes.at(bad)), 16).toUpper()));
        return;
    }
    if (m_bytes.startsWith("\xEF\xBB\xBF"))
        m_bodyStart = m_pos = 3;
}

bool CsvReader::fail(qsizetype offset, const QString& message) {
    m_error = message;
    m_errorOffset = offset;
    return false;
}

CsvPosition CsvReader::position(qsizetype offset) const {
    offset = std::clamp<qsizetype>(offset, 0, m_bytes.size());
    const auto after = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), offset);
    const qsizetype lineStart = *(after - 1);
    CsvPosition p;
    p.line = static_cast<int>(after - m_lineStarts.begin());
    // Characters before the offset on its line: every byte that does not continue one.
    int column = 1;
    for (qsizetype i = std::max(lineStart, m_bodyStart); i < offset; ++i)
        if ((static_cast<unsigned char>(m_bytes.at(i)) & 0xC0) != 0x80)
            ++column;
    p.column = column;
    return p;
}

bool CsvReader::next(CsvRecord& record) {
    record.fields.clear();
    record.offsets.clear();
    record.quoted.clear();
    if (failed() || m_pos >= m_bytes.size())
        return false;
    const char* b = m_bytes.constData();
    const qsizetype n = m_bytes.size();
    record.start = m_pos;
    for (;;) {
        qsizetype p = m_pos;
        while (p < n && isBlankByte(b[p]))
            ++p;
        if (p < n && b[p] == '"') {
            const qsizetype open = p++;
            QByteArray text;
            for (;;) {
                const char* q = static_cast<const char*>(std::memchr(b + p, '"', static_cast<size_t>(n - p)));
                if (!q)
                    return fail(open, QStringLiteral("引用符 \" が閉じられていません"));
                const qsizetype at = q - b;
                text.append(b + p, at - p);
                if (at + 1 < n && b[at + 1] == '"') {
                    text.append('"');
                    p = at + 2;
                    continue;
                }
                p = at + 1;
                break;
            }
            while (p < n && isBlankByte(b[p]))
                ++p;
            if (p < n && b[p] != ',' && !isRecordEnd(b[p]))
                return fail(p, QStringLiteral("閉じた引用符 \" の後に文字があります（フィールドの中の \" は \"\" と書きます）"));
            record.fields << QString::fromUtf8(text);
            record.offsets << open;
            record.quoted << true;
        } else {
            p = m_pos;
            while (p < n && b[p] != ',' && !isRecordEnd(b[p])) {
                if (b[p] == '"')
                    return fail(p, QStringLiteral("引用符 \" がフィールドの途中にあります（引用するならフィールド全体を "
                                                  "\"…\" で囲み、中の \" は \"\" と書きます）"));
                ++p;
            }
            record.fields << QString::fromUtf8(b + m_pos, p - m_pos);
            record.offsets << m_pos;
            record.quoted << false;
        }
        record.end = p;
        if (p >= n) {
            m_pos = n;
            return true;
        }
        if (b[p] == ',') {
            m_pos = p + 1;
            continue;
        }
        m_pos = p + 1;
        if (b[p] == '\r' && m_pos < n && b[m_pos] == '\n')
            ++m_pos;
        return true;
    }
}
