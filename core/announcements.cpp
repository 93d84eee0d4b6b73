// SPDX-License-Identifier: GPL-3.0-or-later
#include "announcements.h"

#include <QFile>
#include <cmath>
#include <limits>

#include "core/paths.h"
#include "text/sjis.h"

namespace {

constexpr bool isBlank(int c) { return c == ' ' || c == '\t'; }
constexpr bool isLineEnd(int c) { return c == '\r' || c == '\n'; }

// Reads a file in blocks and hands it out byte by byte, up to an optional end offset.
// The file's structure (commas, quotes, line ends, blanks) is all ASCII below 0x40, which
// is never the second byte of a CP932 character, so it can be found byte by byte.
class ByteReader {
public:
    explicit ByteReader(QIODevice& in, qint64 end = -1) : m_in(in), m_end(end) {}

    int peek() {
        if (m_pos == m_buf.size() && !fill())
            return -1;
        return static_cast<unsigned char>(m_buf.at(m_pos));
    }
    int get() {
        const int c = peek();
        if (c >= 0) {
            ++m_pos;
            ++m_offset;
        }
        return c;
    }
    qint64 offset() const { return m_offset; }
    bool failed() const { return m_failed; }

private:
    bool fill() {
        if (m_end >= 0 && m_offset >= m_end)
            return false;
        qint64 want = 64 * 1024;
        if (m_end >= 0)
            want = qMin(want, m_end - m_offset);
        m_buf = m_in.read(want);
        m_pos = 0;
        if (m_buf.isEmpty()) {
            const auto* file = qobject_cast<QFileDevice*>(&m_in);
            m_failed = file && file->error() != QFileDevice::NoError;
            return false;
        }
        return true;
    }

    QIODevice& m_in;
    qint64 m_end;
    QByteArray m_buf;
    qsizetype m_pos = 0;
    qint64 m_offset = 0;
    bool m_failed = false;
};

struct LineCount {
    qint32 lines = 0;
    qint64 dataEnd = 0;  // offset just past the last non-blank byte
    bool ok = true;
    qint64 nulLine = 0;  // 1-based line of the first NUL byte, 0 when there is none
};

// First pass: the number of lines, leaving out blank lines at the end of the file.
LineCount countLines(QIODevice& in) {
    LineCount out;
    ByteReader r(in);
    qint64 lines = 0;
    qint64 pendingBlank = 0;  // blank lines not yet known to lie before more content
    bool content = false;
    const auto endLine = [&] {
        if (content) {
            lines += pendingBlank + 1;
            pendingBlank = 0;
        } else {
            ++pendingBlank;
        }
        content = false;
    };
    for (int c = r.get(); c >= 0; c = r.get()) {
        if (c == 0) {
            // Text has no NUL: this is a binary file (or UTF-16), not an announcement list.
            out.nulLine = lines + pendingBlank + 1;
            out.ok = !r.failed();
            return out;
        }
        if (lines + pendingBlank > MaxAnnouncementLines) {
            // Past the limit (blank lines included): the caller refuses the file.
            out.lines = MaxAnnouncementLines + 1;
            out.ok = !r.failed();
            return out;
        }
        if (c == '\r') {
            if (r.peek() == '\n')
                r.get();
            endLine();
        } else if (c == '\n') {
            endLine();
        } else if (!isBlank(c)) {
            content = true;
            out.dataEnd = r.offset();
        }
    }
    if (content)
        lines += pendingBlank + 1;
    out.ok = !r.failed();
    // A count beyond 32 bits is far past any real file; keep it representable.
    out.lines = static_cast<qint32>(qMin<qint64>(lines, std::numeric_limits<qint32>::max()));
    return out;
}

// Second pass: the field stream.
class FieldReader {
public:
    FieldReader(QIODevice& in, qint64 dataEnd) : m_r(in, dataEnd) {}

    bool atEnd() { return m_r.peek() < 0; }
    qint64 line() const { return m_line; }

    // Reads the next field; false when the data has ended before it. A comma promises a
    // field, so "a,1," ends with an empty third field.
    bool read(QByteArray& out) {
        out.clear();
        if (atEnd() && !m_afterComma)
            return false;
        while (isBlank(m_r.peek()))
            m_r.get();
        if (m_r.peek() == '"') {
            m_r.get();
            bool closed = false;
            for (int c = m_r.peek(); c >= 0 && !isLineEnd(c); c = m_r.peek()) {
                m_r.get();
                if (c == '"') {
                    closed = m_r.peek() != '"';
                    if (closed)
                        break;
                    m_r.get();  // "" inside quotes is one quote
                }
                out += static_cast<char>(c);
            }
            // A quote that the line or the data ended before it was closed.
            if (!closed && m_openQuoteLine == 0)
                m_openQuoteLine = m_line;
            // Whatever stands between the closing quote and the delimiter is not part of it.
            while (m_r.peek() >= 0 && m_r.peek() != ',' && !isLineEnd(m_r.peek()))
                m_r.get();
        } else {
            for (int c = m_r.peek(); c >= 0 && c != ',' && !isLineEnd(c); c = m_r.peek())
                out += static_cast<char>(m_r.get());
            qsizetype n = out.size();
            while (n > 0 && isBlank(out.at(n - 1)))
                --n;
            out.truncate(n);
        }
        const int delim = m_r.get();
        m_afterComma = delim == ',';
        if (delim == '\r' && m_r.peek() == '\n')
            m_r.get();
        if (isLineEnd(delim))
            ++m_line;
        return true;
    }

    // The line of the first quote left open, or 0.
    qint64 openQuoteLine() const { return m_openQuoteLine; }

private:
    ByteReader m_r;
    bool m_afterComma = false;
    qint64 m_line = 1;
    qint64 m_openQuoteLine = 0;
};

enum class NumberRead { Ok, OutOfRange };

// A flag field: empty or not a number reads as 0; a number is rounded to a whole one
// (halves to even) and must fit 16 bits. Full-width digits count as digits.
NumberRead readNumber(const QByteArray& field, qint16& value) {
    value = 0;
    const QString text = sjis::decode(field).normalized(QString::NormalizationForm_KC).trimmed();
    if (text.isEmpty())
        return NumberRead::Ok;
    bool digit = false;
    for (QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digit = true;
        else if (!QStringLiteral("+-.eE").contains(c))
            return NumberRead::Ok;
    }
    bool ok = false;
    const double d = text.toDouble(&ok);
    if (!digit || !ok)
        return NumberRead::Ok;
    const double r = std::nearbyint(d);
    if (!(r >= -32768.0 && r <= 32767.0))
        return NumberRead::OutOfRange;
    value = static_cast<qint16>(r);
    return NumberRead::Ok;
}

TapeLoadResult result(TapeLoadStatus status, qint32 row = 0, qint64 line = 0) {
    TapeLoadResult r;
    r.status = status;
    r.row = row;
    r.line = line;
    return r;
}

}  // namespace

QString AnnouncementTable::Text(qint32 i) const {
    if (i < 1 || i > Count || i > static_cast<qint64>(rows.size()))
        return {};
    return rows[i - 1].Text;
}

qint16 AnnouncementTable::StepFlag(qint32 i) const {
    if (i < 1 || i > Count || i > static_cast<qint64>(rows.size()))
        return 0;
    return rows[i - 1].StepFlag;
}

qint16 AnnouncementTable::SoundFlag(qint32 i) const {
    if (i < 1 || i > Count || i > static_cast<qint64>(rows.size()))
        return 0;
    return rows[i - 1].SoundFlag;
}

QString announcementFilePath(const QString& folder, const QString& route) {
    return withFolderSeparator(folder) + routeNumberText(route) + QStringLiteral("tp.csv");
}

TapeLoadResult loadAnnouncementFile(AnnouncementTable& table, const QString& pathText) {
    QFile file(toLocalPath(pathText));
    // A folder or a file that cannot be read leaves the table as it was.
    if (!file.open(QIODevice::ReadOnly))
        return result(TapeLoadStatus::OpenFailed);
    return readAnnouncementStream(table, file);
}

TapeLoadResult readAnnouncementStream(AnnouncementTable& table, QIODevice& in) {
    // First pass. A device that cannot be read leaves the table as it was, and so does one
    // that is too large or not text at all.
    if (in.size() > MaxAnnouncementFileBytes)
        return result(TapeLoadStatus::TooLarge);
    if (!in.seek(0))
        return result(TapeLoadStatus::OpenFailed);
    const LineCount count = countLines(in);
    if (!count.ok)
        return result(TapeLoadStatus::OpenFailed);
    if (count.nulLine > 0)
        return result(TapeLoadStatus::NotText, 0, count.nulLine);
    if (count.lines > MaxAnnouncementLines)
        return result(TapeLoadStatus::TooLarge, 0, MaxAnnouncementLines + 1);

    table.Count = count.lines;
    if (count.lines == 0) {
        table.rows.clear();
        return result(TapeLoadStatus::Empty);
    }
    table.rows.assign(static_cast<size_t>(count.lines), Announcement{});
    table.Current = 0;

    // Second pass, over the same bytes from the start.
    if (!in.seek(0))
        return result(TapeLoadStatus::OpenFailed);
    FieldReader fields(in, count.dataEnd);
    QByteArray field;
    while (!fields.atEnd()) {
        ++table.Current;
        const qint64 line = fields.line();
        if (table.Current > table.Count)
            return result(TapeLoadStatus::TooManyAnnouncements, table.Current, line);
        Announcement& row = table.rows[static_cast<size_t>(table.Current - 1)];
        // A quote left open takes the rest of its line, and the fields after it no longer
        // line up: where an announcement then runs short, the first such quote is named.
        const auto shortAnnouncement = [&] {
            TapeLoadResult r = result(TapeLoadStatus::ShortAnnouncement, table.Current, fields.line());
            r.openQuoteLine = fields.openQuoteLine();
            return r;
        };
        if (!fields.read(field))
            return shortAnnouncement();
        row.Text = sjis::decode(field);
        for (qint16* flag : {&row.StepFlag, &row.SoundFlag}) {
            if (!fields.read(field))
                return shortAnnouncement();
            if (readNumber(field, *flag) == NumberRead::OutOfRange)
                return result(TapeLoadStatus::NumberOutOfRange, table.Current, fields.line());
        }
    }
    table.Current = 0;
    return result(TapeLoadStatus::Loaded);
}

QString speechAvailableCaption() { return QStringLiteral("音合使用可"); }
QString speechUnavailableCaption() { return QStringLiteral("音合使用不可"); }

QString announcementLoadMessage(const TapeLoadResult& r, const QString& fileName) {
    switch (r.status) {
    case TapeLoadStatus::Loaded:
    case TapeLoadStatus::SkippedOnVista: return {};
    case TapeLoadStatus::OpenFailed: return QStringLiteral("放送データ %1 がないか、読めません。").arg(fileName);
    case TapeLoadStatus::Empty: return QStringLiteral("放送データ %1 は空です。").arg(fileName);
    case TapeLoadStatus::TooLarge:
        return QStringLiteral("放送データ %1 は大きすぎます（%2 MB、%3 行まで）。")
            .arg(fileName)
            .arg(MaxAnnouncementFileBytes / (1024 * 1024))
            .arg(MaxAnnouncementLines);
    case TapeLoadStatus::NotText:
        return QStringLiteral("放送データ %1 の %2 行目：テキストのファイルではありません。").arg(fileName).arg(r.line);
    case TapeLoadStatus::NumberOutOfRange:
        return QStringLiteral("放送データ %1 の %2 行目：数値が範囲（-32768～32767）の外です。").arg(fileName).arg(r.line);
    case TapeLoadStatus::ShortAnnouncement:
        if (r.openQuoteLine > 0)
            return QStringLiteral("放送データ %1 の %2 行目：項目（文、送りフラグ、音フラグ）が足りません。"
                                  "%3 行目で開いた引用符 \" が閉じていないため、その行の残りが 1 つの項目になっています。")
                .arg(fileName)
                .arg(r.line)
                .arg(r.openQuoteLine);
        return QStringLiteral("放送データ %1 の %2 行目：項目（文、送りフラグ、音フラグ）が足りません。").arg(fileName).arg(r.line);
    case TapeLoadStatus::TooManyAnnouncements:
        return QStringLiteral("放送データ %1 の %2 行目：1 行に放送が 2 つ以上あります。").arg(fileName).arg(r.line);
    }
    return {};
}

bool isVista(const QString& osName) { return osName == QLatin1String("Windows Vista"); }

TapeLoadResult TapeLoad(AnnouncementTable& table, const QString& osName, const QString& folder, const QString& route) {
    if (isVista(osName))
        return result(TapeLoadStatus::SkippedOnVista);
    return loadAnnouncementFile(table, announcementFilePath(folder, route));
}
