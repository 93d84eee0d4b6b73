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
// that is never closed, a NUL byte, bytes that are not UTF-8 (Shift-JIS, UTF-16), and a
// field, record or count of fields over the limits given.
//
// The text comes whole or from a ByteSource in chunks: then only the record being read is
// held, so memory does not grow with the text, however long it is or however many blank
// lines it has.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>
#include <QStringList>
#include <limits>
#include <vector>

// 1-based; the column counts characters (code points), not bytes.
struct CsvPosition {
    int line = 0;
    int column = 0;
};

// Bytes read in order from a file, an archive entry or memory.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Up to max bytes into to: how many, 0 at the end, -1 on a failure (error() says why).
    virtual qint64 read(char* to, qint64 max) = 0;
    virtual QString error() const = 0;
    // The bytes still to come, when the source knows them (memory does; a file or an
    // archive entry may change or lie): the reader then asks for no more room than that.
    virtual std::optional<qint64> left() const { return std::nullopt; }
};

struct CsvLimits {
    qsizetype fieldBytes = std::numeric_limits<qsizetype>::max();   // as written, without the quotes
    qsizetype recordBytes = std::numeric_limits<qsizetype>::max();  // as written, without the line end
    qsizetype fields = std::numeric_limits<qsizetype>::max();
};

// One record; its bytes stay valid until the reader's next call.
class CsvRecord {
public:
    qsizetype size() const { return static_cast<qsizetype>(m_count); }
    QByteArrayView bytes(qsizetype i) const {  // the field's text (quotes undone)
        const Field& f = m_fields[static_cast<size_t>(i)];
        return QByteArrayView((f.copied ? m_copies : m_bytes) + f.begin, f.length);
    }
    QString field(qsizetype i) const { return QString::fromUtf8(bytes(i)); }
    QStringList fields() const;
    qint64 offset(qsizetype i) const { return m_fields[static_cast<size_t>(i)].offset; }  // at its quote when quoted
    bool quoted(qsizetype i) const { return m_fields[static_cast<size_t>(i)].quoted; }

    qint64 start = 0;  // byte offset of the record's first character
    qint64 end = 0;    // byte offset just past its last field (at the line end)

    // Nothing but blanks and commas, nothing in quotes: an empty line or a spreadsheet's
    // empty row.
    bool isBlank() const;

private:
    friend class CsvReader;
    struct Field {
        qint64 offset = 0;
        qsizetype begin = 0;  // in the record's bytes, or in the unquoted copies
        qsizetype length = 0;
        bool quoted = false;
        bool copied = false;  // held in the copies (a quoted field with "" in it)
    };
    std::vector<Field> m_fields;  // the first m_count are the record's; the rest are kept for the next
    size_t m_count = 0;
    const char* m_bytes = nullptr;
    const char* m_copies = nullptr;
};

class CsvReader {
public:
    explicit CsvReader(const QByteArray& utf8, const CsvLimits& limits = {});
    explicit CsvReader(ByteSource& source, const CsvLimits& limits = {});

    // The next record; false at the end of the text or at a fault (failed() tells).
    bool next(CsvRecord& record);
    // Passes over lines with nothing on them before the next record (they still count as
    // lines): quicker than reading each as a record of one empty field.
    void skipEmptyLines();

    bool failed() const { return !m_error.isEmpty(); }
    QString error() const { return m_error; }  // what is wrong, without the position
    // The source failed (a file that cannot be read, an archive entry damaged or over its
    // limit): the error is the source's and has no place in the text.
    bool sourceFailed() const { return m_sourceFailed; }
    CsvPosition errorPosition() const { return m_errorPosition; }

    // Line and column of a byte offset of the last record read (the byte-order mark is no
    // column). With the whole text given, any offset of the text.
    CsvPosition position(qint64 offset) const;

private:
    bool begin();
    bool fill(qsizetype& at);  // makes the byte at m_buf[at] readable; false at the end
    bool fail(qsizetype index, const QString& message);
    bool failUtf8(qsizetype index);
    bool failUtf16();
    int breaksIn(qsizetype from, qsizetype to) const;

    ByteSource* m_source = nullptr;
    CsvLimits m_limits;
    QByteArray m_buf;
    qsizetype m_avail = 0;     // bytes of m_buf read and checked as UTF-8
    qsizetype m_filled = 0;    // bytes of m_buf read (an incomplete character may follow m_avail)
    bool m_eof = false;
    bool m_started = false;
    qint64 m_base = 0;         // offset in the text of m_buf[0]
    qsizetype m_rec = 0;       // index in m_buf of the current record
    qsizetype m_pos = 0;       // index in m_buf of the next record
    int m_line = 1;            // line of the current record
    int m_nextLine = 1;
    qint64 m_bodyStart = 0;    // past the byte-order mark
    QByteArray m_copies;
    QString m_error;
    bool m_sourceFailed = false;
    CsvPosition m_errorPosition;
};

// Offset of the first NUL byte or byte that starts no well-formed UTF-8 sequence
// (overlong forms, surrogates and code points above U+10FFFF included), or -1.
qsizetype firstNonUtf8(const QByteArray& bytes);
