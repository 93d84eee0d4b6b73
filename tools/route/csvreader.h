// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A strict reader of comma-separated text (RFC 4180) in UTF-8, record by record, that keeps
// where each field stands so that a message can name the line and the column.
//
// Accepted: fields in double quotes (a quote inside written "", commas and line breaks
// inside kept), CR LF, LF or a lone CR as line end, a UTF-8 byte-order mark at the start,
// blanks (space, tab) around a quoted field, a last record without a line end.
// Refused, with the line and column of the fault: a quote inside an unquoted field,
// anything but blanks between a closing quote and the next comma or line end, a quote
// that is never closed, a NUL byte, bytes that are not UTF-8 (Shift-JIS, UTF-16).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

// 1-based; the column counts characters (code points), not bytes.
struct CsvPosition {
    int line = 0;
    int column = 0;
};

struct CsvRecord {
    QStringList fields;
    QList<qsizetype> offsets;  // byte offset where each field starts (at its quote when quoted)
    QList<bool> quoted;
    qsizetype start = 0;       // byte offset of the record's first character
    qsizetype end = 0;         // byte offset just past its last field (at the line end)

    // Nothing but blanks and commas, nothing in quotes: an empty line or a spreadsheet's
    // empty row.
    bool isBlank() const;
};

class CsvReader {
public:
    explicit CsvReader(const QByteArray& utf8);

    // The next record; false at the end of the text or at a fault (failed() tells).
    bool next(CsvRecord& record);

    bool failed() const { return !m_error.isEmpty(); }
    QString error() const { return m_error; }  // what is wrong, without the position
    CsvPosition errorPosition() const { return position(m_errorOffset); }

    // Line and column of a byte offset of the text (the byte-order mark is no column).
    CsvPosition position(qsizetype offset) const;

private:
    bool fail(qsizetype offset, const QString& message);

    QByteArray m_bytes;
    qsizetype m_pos = 0;
    qsizetype m_bodyStart = 0;            // past the byte-order mark
    std::vector<qsizetype> m_lineStarts;  // byte offset of each line's first byte
    QString m_error;
    qsizetype m_errorOffset = 0;
};

// Offset of the first NUL byte or byte that starts no well-formed UTF-8 sequence
// (overlong forms, surrogates and code points above U+10FFFF included), or -1.
qsizetype firstNonUtf8(const QByteArray& bytes);
