#include "routecsv.h"

#include "hostlib/sjis.h"

CsvRecords parseCsv(const QByteArray& utf8) {
    CsvRecords out;
    QString text = QString::fromUtf8(utf8);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    QStringList fields;
    QString field;
    bool inQuotes = false;
    bool recordHasContent = false;
    int line = 1;
    int recordLine = 1;
    const auto endField = [&] {
        fields << field;
        field.clear();
    };
    const auto endRecord = [&] {
        endField();
        // Lines with nothing on them at all are skipped.
        if (recordHasContent || fields.size() > 1) {
            out.records.push_back(fields);
            out.lineOf.push_back(recordLine);
        }
        fields.clear();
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
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')) &&
        !text.contains(QLatin1Char('\r')))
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

}  // namespace

RouteBuild buildRouteFromCsv(const QByteArray& utf8) {
    const CsvRecords csv = parseCsv(utf8);
    if (!csv.error.isEmpty())
        return failAt(csv.errorLine, csv.error);

    // Line 1 is the header row. A first row that looks like a stop is refused rather
    // than guessed at, so no stop is ever dropped silently.
    if (csv.records.empty())
        return failAt(1, QStringLiteral("停留所がありません"));
    {
        qint16 dummy;
        const QStringList& head = csv.records.front();
        if (head.size() >= 2 && !head.at(1).trimmed().isEmpty() && parse16(head.at(1), dummy))
            return failAt(csv.lineOf.front(),
                          QStringLiteral("1 行目は見出し行です（stop,ticket,1,2,… の行を先頭に置いてください）"));
    }
    const size_t first = 1;

    std::vector<FareRecordBytes> records;
    for (size_t i = first; i < csv.records.size(); ++i) {
        const QStringList& f = csv.records[i];
        const int line = csv.lineOf[i];
        if (records.size() == static_cast<size_t>(FareRowCount))
            return failAt(line, QStringLiteral("停留所が多すぎます（最大 %1 件）").arg(FareRowCount));
        if (f.size() > 2 + FareValueColumns)
            return failAt(line, QStringLiteral("列が多すぎます（%1 列、最大 %2 列）").arg(f.size()).arg(2 + FareValueColumns));
        FareRecordBytes rec;
        const sjis::Encoded name = sjis::encode(f.at(0));
        if (!name.ok)
            return failAt(line, QStringLiteral("停留所名の文字「%1」(U+%2) は Shift-JIS で表せません")
                                    .arg(name.badChar)
                                    .arg(QString::number(name.badChar.toUcs4().value(0), 16).toUpper().rightJustified(4, QLatin1Char('0'))));
        if (name.bytes.size() > 65535)
            return failAt(line, QStringLiteral("停留所名が長すぎます（%1 バイト、最大 65535 バイト）").arg(name.bytes.size()));
        rec.name = name.bytes;
        if (f.size() > 1 && !parse16(f.at(1), rec.ticket))
            return failAt(line, QStringLiteral("整理券番号「%1」は -32768～32767 の整数ではありません").arg(f.at(1)));
        for (int c = 1; c <= FareValueColumns && c + 1 < f.size(); ++c) {
            if (!parse16(f.at(c + 1), rec.values[c - 1]))
                return failAt(line, QStringLiteral("列 %1 の値「%2」は -32768～32767 の整数ではありません").arg(c).arg(f.at(c + 1)));
        }
        records.push_back(std::move(rec));
    }
    if (records.empty())
        return failAt(csv.lineOf.back(), QStringLiteral("停留所がありません"));

    RouteBuild b;
    b.file = encodeFareFile(records);
    b.stops = static_cast<int>(records.size());
    return b;
}
