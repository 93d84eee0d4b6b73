#include "routecsv.h"

#include <algorithm>
#include <utility>

#include "core/digittext.h"
#include "hostlib/sjis.h"

namespace {

int lineAt(const QByteArray& bytes, qsizetype offset) {
    return 1 + static_cast<int>(std::count(bytes.constBegin(), bytes.constBegin() + offset, '\n'));
}

// Offset of the first NUL byte or byte that starts no well-formed UTF-8 sequence
// (overlong forms, surrogates and code points above U+10FFFF included), or -1.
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

// Why the bytes are not UTF-8 text, with the line; empty message when they are.
QString encodingProblem(const QByteArray& bytes, int& line) {
    line = 1;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return QStringLiteral("CSV が UTF-8 ではなく UTF-16 です（先頭にバイト順マーク %1）。"
                              "iconv -f UTF-16 -t UTF-8 などで UTF-8 に変換してください")
            .arg(bytes.startsWith("\xFF") ? QStringLiteral("FF FE") : QStringLiteral("FE FF"));
    const qsizetype bad = firstNonUtf8(bytes);
    if (bad < 0)
        return {};
    line = lineAt(bytes, bad);
    if (bytes.at(bad) == '\0')
        return QStringLiteral("CSV が UTF-8 ではありません（NUL バイトがあります。UTF-16 ならば "
                              "iconv -f UTF-16 -t UTF-8 などで UTF-8 に変換してください）");
    const QString hex = QString::number(static_cast<unsigned char>(bytes.at(bad)), 16).toUpper();
    return QStringLiteral("CSV が UTF-8 ではありません（バイト 0x%1）。Shift-JIS ならば "
                          "iconv -f CP932 -t UTF-8 などで UTF-8 に変換してください")
        .arg(hex);
}

}  // namespace

CsvRecords parseCsv(const QByteArray& utf8) {
    CsvRecords out;
    out.error = encodingProblem(utf8, out.errorLine);
    if (!out.error.isEmpty())
        return out;
    QString text = QString::fromUtf8(utf8);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    QStringList fields;
    QList<bool> quoted;
    QString field;
    bool fieldQuoted = false;
    bool inQuotes = false;
    bool recordHasContent = false;
    int line = 1;
    int recordLine = 1;
    const auto endField = [&] {
        fields << field;
        quoted << fieldQuoted;
        field.clear();
        fieldQuoted = false;
    };
    const auto endRecord = [&] {
        endField();
        // Lines with nothing on them at all are no records; they are listed.
        if (recordHasContent || fields.size() > 1) {
            out.records.push_back(fields);
            out.lineOf.push_back(recordLine);
            out.quoted.push_back(quoted);
        } else {
            out.emptyLines.push_back(recordLine);
        }
        fields.clear();
        quoted.clear();
        recordHasContent = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (inQuotes) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                if (c == QLatin1Char('\n'))
                    ++line;
                field += c;
            }
            continue;
        }
        if (c == QLatin1Char('"') && field.isEmpty()) {
            inQuotes = true;
            fieldQuoted = true;
            recordHasContent = true;
        } else if (c == QLatin1Char(',')) {
            endField();
        } else if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) {
            // CR of CR LF: the LF ends the record.
        } else if (c == QLatin1Char('\n')) {
            endRecord();
            ++line;
            recordLine = line;
        } else {
            field += c;
            recordHasContent = true;
        }
    }
    if (inQuotes) {
        out.error = QStringLiteral("引用符 \" が閉じられていません");
        out.errorLine = recordLine;
        return out;
    }
    if (recordHasContent || !fields.isEmpty())
        endRecord();
    return out;
}

QString csvField(const QString& text) {
    if (!text.trimmed().isEmpty() && !text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString routeToCsv(const std::vector<FareRow>& rows, int columns) {
    columns = std::clamp(columns, 0, FareValueColumns);
    QString out = QStringLiteral("stop,ticket");
    for (int c = 1; c <= columns; ++c)
        out += QStringLiteral(",%1").arg(c);
    out += QLatin1Char('\n');
    for (const FareRow& r : rows) {
        out += csvField(r.name);
        out += QLatin1Char(',') + QString::number(r.ticket);
        for (int c = 0; c < columns; ++c)
            out += QLatin1Char(',') + QString::number(r.values[c]);
        out += QLatin1Char('\n');
    }
    return out;
}

QString routeCsvProblem(const std::vector<FareRow>& rows) {
    for (size_t k = 0; k < rows.size(); ++k) {
        const qsizetype at = rows[k].name.indexOf(QChar(0));
        if (at >= 0) {
            QString shown = rows[k].name;
            shown.replace(QChar(0), QLatin1String("\\0"));
            return QStringLiteral("停留所 %1 の名前「%2」の %3 文字目が NUL 文字 (U+0000) です。CSV には書けません")
                .arg(k + 1)
                .arg(shown)
                .arg(at + 1);
        }
    }
    return {};
}

QString fareCellText(qint16 value) {
    return lastDigits(prepareDigitText(Value(static_cast<int>(value)), 0, 0, 0), FareCellDigits);
}

namespace {

// A 16-bit number field; empty reads as 0.
bool parse16(const QString& field, qint16& out) {
    const QString t = field.trimmed();
    if (t.isEmpty()) {
        out = 0;
        return true;
    }
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok);
    if (!ok || v < -32768 || v > 32767)
        return false;
    out = static_cast<qint16>(v);
    return true;
}

RouteBuild failAt(int line, const QString& message) {
    RouteBuild b;
    b.error = message;
    b.errorLine = line;
    return b;
}

// The header row routeToCsv writes: stop, ticket, then 1, 2, … in order, up to 150.
QString headerName(int column) {
    if (column == 0)
        return QStringLiteral("stop");
    if (column == 1)
        return QStringLiteral("ticket");
    return QString::number(column - 1);
}

// Index of the first field that differs from the header, or -1 for the header itself.
qsizetype headerMismatch(const QStringList& f) {
    const qsizetype n = std::min<qsizetype>(f.size(), 2 + FareValueColumns);
    for (qsizetype i = 0; i < n; ++i)
        if (f.at(i) != headerName(static_cast<int>(i)))
            return i;
    if (f.size() < 2 || f.size() > 2 + FareValueColumns)
        return std::min<qsizetype>(f.size(), 2 + FareValueColumns);
    return -1;
}

// Only commas and blanks, nothing in quotes: a spreadsheet's empty row.
bool isBlankRecord(const QStringList& f, const QList<bool>& quoted) {
    for (qsizetype i = 0; i < f.size(); ++i)
        if (quoted.at(i) || !f.at(i).trimmed().isEmpty())
            return false;
    return true;
}

// "3, 7–9, 12" for sorted line numbers.
QString lineRanges(const std::vector<int>& lines) {
    QStringList parts;
    for (size_t i = 0; i < lines.size();) {
        size_t j = i;
        while (j + 1 < lines.size() && lines[j + 1] == lines[j] + 1)
            ++j;
        parts << (j == i ? QString::number(lines[i]) : QStringLiteral("%1–%2").arg(lines[i]).arg(lines[j]));
        i = j + 1;
    }
    return parts.join(QStringLiteral(", "));
}

// The checks of one stop row; an empty error on success.
QString readStop(const QStringList& f, bool nameQuoted, FareRecordBytes& rec) {
    if (f.size() > 2 + FareValueColumns)
        return QStringLiteral("列が多すぎます（%1 列、最大 %2 列）").arg(f.size()).arg(2 + FareValueColumns);
    if (!nameQuoted && f.at(0).trimmed().isEmpty())
        return QStringLiteral("停留所名が空です（名前のない停留所は \"\" と書いてください）");
    const sjis::Encoded name = sjis::encode(f.at(0));
    if (!name.ok)
        return QStringLiteral("停留所名の文字「%1」(U+%2) は Shift-JIS で表せません")
            .arg(name.badChar)
            .arg(QString::number(name.badChar.toUcs4().value(0), 16).toUpper().rightJustified(4, QLatin1Char('0')));
    if (name.bytes.size() > 65535)
        return QStringLiteral("停留所名が長すぎます（%1 バイト、最大 65535 バイト）").arg(name.bytes.size());
    rec.name = name.bytes;
    if (f.size() > 1 && !parse16(f.at(1), rec.ticket))
        return QStringLiteral("整理券番号「%1」は -32768～32767 の整数ではありません").arg(f.at(1));
    for (int c = 1; c <= FareValueColumns && c + 1 < f.size(); ++c) {
        if (!parse16(f.at(c + 1), rec.values[c - 1]))
            return QStringLiteral("列 %1 の値「%2」は -32768～32767 の整数ではありません").arg(c).arg(f.at(c + 1));
    }
    return {};
}

}  // namespace

RouteBuild buildRouteFromCsv(const QByteArray& utf8) {
    const CsvRecords csv = parseCsv(utf8);
    if (!csv.error.isEmpty())
        return failAt(csv.errorLine, csv.error);

    std::vector<FareRecordBytes> records;
    std::vector<RouteWarning> warnings;
    std::vector<int> blankLines = csv.emptyLines;
    bool firstRow = true;
    for (size_t i = 0; i < csv.records.size(); ++i) {
        const QStringList& f = csv.records[i];
        const int line = csv.lineOf[i];
        if (isBlankRecord(f, csv.quoted[i])) {
            blankLines.push_back(line);
            continue;
        }
        // Only the exact header is taken as one; any other first row is a stop.
        const bool headerCandidate = std::exchange(firstRow, false);
        const qsizetype mismatch = headerCandidate ? headerMismatch(f) : 0;
        if (mismatch < 0)
            continue;
        if (records.size() == static_cast<size_t>(FareRowCount))
            return failAt(line, QStringLiteral("停留所が多すぎます（最大 %1 件）").arg(FareRowCount));
        FareRecordBytes rec;
        const QString problem = readStop(f, csv.quoted[i].at(0), rec);
        if (!problem.isEmpty()) {
            // A first row that starts like the header but is not one is almost surely a
            // damaged header: say that rather than complain about a stop called "stop".
            if (headerCandidate && mismatch < std::min<qsizetype>(f.size(), 2 + FareValueColumns) &&
                f.at(0).trimmed().compare(u"stop", Qt::CaseInsensitive) == 0)
                return failAt(line, QStringLiteral("見出し行の %1 列目は「%2」のはずですが「%3」です（見出し行は "
                                                   "stop,ticket,1,2,… の通りに書きます）")
                                        .arg(mismatch + 1)
                                        .arg(headerName(static_cast<int>(mismatch)), f.at(mismatch)));
            return failAt(line, problem);
        }
        // Written as asked (the format allows them, and the columns may carry other things),
        // but a fare longer than the cell shows only its last characters.
        for (int c = 1; c <= FareCells; ++c) {
            const qint16 v = rec.values[c - 1];
            if (QString::number(v).size() > FareCellDigits)
                warnings.push_back({line, QStringLiteral("列 %1 の値 %2 は %3 桁の運賃表示に収まらず「%4」と表示されます")
                                              .arg(c)
                                              .arg(v)
                                              .arg(FareCellDigits)
                                              .arg(fareCellText(v))});
        }
        records.push_back(std::move(rec));
    }
    if (records.empty())
        return failAt(csv.lineOf.empty() ? 1 : csv.lineOf.back(), QStringLiteral("停留所がありません"));

    if (!blankLines.empty()) {
        std::sort(blankLines.begin(), blankLines.end());
        warnings.insert(warnings.begin(),
                        {blankLines.front(), QStringLiteral("空の行 %1 行を読み飛ばしました（%2 行目）")
                                                 .arg(blankLines.size())
                                                 .arg(lineRanges(blankLines))});
    }

    RouteBuild b;
    b.file = encodeFareFile(records);
    b.stops = static_cast<int>(records.size());
    b.warnings = std::move(warnings);
    return b;
}
