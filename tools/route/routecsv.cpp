// SPDX-License-Identifier: GPL-3.0-or-later
#include "routecsv.h"

#include <algorithm>
#include <utility>

#include "core/digittext.h"
#include "core/routefile.h"
#include "csvreader.h"
#include "text/sjis.h"

namespace {

// Converts routes between CSV text and fare data, in both directions. For building, the text is
// checked for UTF-8 and split into records, blank rows are set aside, the first remaining row is
// tested as a header, and each other row is checked and encoded before the whole file is put
// together. The first error ends the build with its line, while warnings are gathered beside the
// result. The two directions depend on each other: blank names are written in quotes because the
// reading side refuses an unquoted blank name but accepts a quoted one.
int lineAt(const QByteArray& bytes, qsizetype offset) {
    return 1 + static_cast<int>(std::count(bytes.constBegin(), bytes.constBegin() + offset, '\n'));
}

// Why the bytes are not UTF-8 text, with the line; empty message when they are.
QString encodingProblem(const QByteArray& bytes, int& line) {
    line = 1;
    // Tested before the general check, which would stop at the same first byte but suggest
    // Shift-JIS.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return QStringLiteral("CSV が UTF-8 ではなく UTF-16 です（先頭にバイト順マーク %1）。"
                              "iconv -f UTF-16 -t UTF-8 などで UTF-8 に変換してください")
            .arg(bytes.startsWith("\xFF") ? QStringLiteral("FF FE") : QStringLiteral("FE FF"));
    const qsizetype bad = firstNonUtf8(bytes);
    if (bad < 0)
        return {};
    line = lineAt(bytes, bad);
    // A NUL byte gets its own message because UTF-16 text without a byte order mark has one in
    // every ASCII character.
    if (bytes.at(bad) == '\0')
        return QStringLiteral("CSV が UTF-8 ではありません（NUL バイトがあります。UTF-16 ならば "
                              "iconv -f UTF-16 -t UTF-8 などで UTF-8 に変換してください）");
    // Without the cast, a byte of 0x80 or above could be widened as a negative number where char
    // is signed.
    const QString hex = QString::number(static_cast<unsigned char>(bytes.at(bad)), 16).toUpper();
    return QStringLiteral("CSV が UTF-8 ではありません（バイト 0x%1）。Shift-JIS ならば "
                          "iconv -f CP932 -t UTF-8 などで UTF-8 に変換してください")
        .arg(hex);
}

}  // namespace

// Keeps records, lineOf and quoted in step: index i means the same record in all three. Records
// read before a quoting fault stay in the result, so callers have to look at error first.
// errorLine has a meaning only when error is set, since a successful encoding check leaves it at
// 1.
CsvRecords parseCsv(const QByteArray& utf8) {
    CsvRecords out;
    out.error = encodingProblem(utf8, out.errorLine);
    if (!out.error.isEmpty())
        return out;
    CsvReader reader(utf8);
    CsvRecord r;
    while (reader.next(r)) {
        // The line is taken from the record's start, because a quoted field may hold line breaks
        // and spread the record over several lines.
        const int line = reader.position(r.start).line;
        // Lines with nothing on them at all are no records; they are listed.
        if (r.size() == 1 && !r.quoted(0) && r.bytes(0).isEmpty()) {
            out.emptyLines.push_back(line);
            continue;
        }
        QList<bool> quoted;
        for (qsizetype i = 0; i < r.size(); ++i)
            quoted << r.quoted(i);
        out.records.push_back(r.fields());
        out.lineOf.push_back(line);
        out.quoted.push_back(quoted);
    }
    // The loop ends in the same way at the end of the text and at a fault; only this test tells
    // them apart.
    if (reader.failed()) {
        const CsvPosition at = reader.errorPosition();
        out.error = reader.error();
        out.errorLine = at.line;
        out.errorColumn = at.column;
    }
    return out;
}

// Doubles inner quotes and then wraps the field: A "B" becomes "A ""B""". Text of blanks alone is
// wrapped too, and an empty name becomes "".
QString csvField(const QString& text) {
    if (!text.trimmed().isEmpty() && !text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString routeToCsv(const std::vector<FareRow>& rows, int columns) {
    // Keeps the loops below inside the value columns of a row, whatever the caller asks for.
    columns = std::clamp(columns, 0, FareValueColumns);
    QString out = QStringLiteral("stop,ticket");
    for (int c = 1; c <= columns; ++c)
        out += QStringLiteral(",%1").arg(c);
    out += QLatin1Char('\n');
    for (const FareRow& r : rows) {
        out += csvField(r.name);
        out += QLatin1Char(',') + QString::number(r.ticket);
        // Values are indexed from 0 but headed from 1, so values[0] stands under the heading 1.
        for (int c = 0; c < columns; ++c)
            out += QLatin1Char(',') + QString::number(r.values[c]);
        out += QLatin1Char('\n');
    }
    return out;
}

// Stops at the first name with a NUL. Stop and character positions are given from 1, and the
// character position refers to the name before the NUL is replaced for display.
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
    // Parsed in 64 bits and then tested against the range, so 40000 is refused and does not wrap
    // to a negative fare.
    const qlonglong v = t.toLongLong(&ok);
    if (!ok || v < -32768 || v > 32767)
        return false;
    out = static_cast<qint16>(v);
    return true;
}

// The result carries no file and no warnings, so warnings gathered before the error are dropped.
RouteBuild failAt(int line, const QString& message) {
    RouteBuild b;
    b.error = message;
    b.errorLine = line;
    return b;
}

// The header row routeToCsv writes: stop, ticket, then 1, 2, … in order, up to 150.
QString headerName(int column) {
    // Columns count from 0 here: column 2 is headed 1, and column 151 is headed 150.
    if (column == 0)
        return QStringLiteral("stop");
    if (column == 1)
        return QStringLiteral("ticket");
    return QString::number(column - 1);
}

// Index of the first field that differs from the header, or -1 for the header itself.
qsizetype plainHeaderMismatch(const QStringList& f) {
    const qsizetype n = std::min<qsizetype>(f.size(), 2 + FareValueColumns);
    for (qsizetype i = 0; i < n; ++i)
        if (f.at(i) != headerName(static_cast<int>(i)))
            return i;
    // All compared fields were right but the count is not. The index returned is then one past the
    // last compared field, which may not exist in f, so callers have to test it before using it.
    if (f.size() < 2 || f.size() > 2 + FareValueColumns)
        return std::min<qsizetype>(f.size(), 2 + FareValueColumns);
    return -1;
}

// As plainHeaderMismatch, and a header may hold the column name_en anywhere after stop:
// nameEn receives its index, or -1.
qsizetype headerMismatch(const QStringList& f, qsizetype& nameEn) {
    // The search starts at 1, so a first field called name_en is not taken as that column. For
    // stop,name_en,ticket,1 the index is 1, and the remaining fields form a plain header.
    nameEn = f.indexOf(QStringLiteral("name_en"), 1);
    if (nameEn > 0) {
        QStringList rest = f;
        rest.removeAt(nameEn);
        if (plainHeaderMismatch(rest) < 0)
            return -1;
        // The rest is not a header, so the column is forgotten and the mismatch is counted in the
        // full row, as the user sees it.
        nameEn = -1;
    }
    return plainHeaderMismatch(f);
}

// Only commas and blanks, nothing in quotes: a spreadsheet's empty row.
bool isBlankRecord(const QStringList& f, const QList<bool>& quoted) {
    // quoted must have an entry for each field of f, so this has to be called before any field is
    // taken out. A field written as "" makes the row a real stop.
    for (qsizetype i = 0; i < f.size(); ++i)
        if (quoted.at(i) || !f.at(i).trimmed().isEmpty())
            return false;
    return true;
}

// "3, 7–9, 12" for sorted line numbers.
QString lineRanges(const std::vector<int>& lines) {
    QStringList parts;
    // j runs to the end of a series of consecutive numbers, and i then continues after it. The
    // input must be in ascending order for the series to be found.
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
    // The quotes decide here: an unquoted blank is taken as a forgotten name, a quoted one as a
    // stop without a name.
    if (!nameQuoted && f.at(0).trimmed().isEmpty())
        return QStringLiteral("停留所名が空です（名前のない停留所は \"\" と書いてください）");
    const sjis::Encoded name = sjis::encode(f.at(0));
    // The code point is padded to four hex digits, so é is shown as U+00E9. toUcs4 joins a
    // surrogate pair into one number.
    if (!name.ok)
        return QStringLiteral("停留所名の文字「%1」(U+%2) は Shift-JIS で表せません")
            .arg(name.badChar)
            .arg(QString::number(name.badChar.toUcs4().value(0), 16).toUpper().rightJustified(4, QLatin1Char('0')));
    // The limit applies to the encoded bytes, and a Japanese character usually takes two of them
    // in Shift-JIS.
    if (name.bytes.size() > 65535)
        return QStringLiteral("停留所名が長すぎます（%1 バイト、最大 65535 バイト）").arg(name.bytes.size());
    rec.name = name.bytes;
    if (f.size() > 1 && !parse16(f.at(1), rec.ticket))
        return QStringLiteral("整理券番号「%1」は -32768～32767 の整数ではありません").arg(f.at(1));
    // Value column c is field c + 1 and slot c - 1: column 1 comes from field 2 and goes into
    // values[0]. A short row ends the loop early and leaves the other slots as they were
    // initialised.
    for (int c = 1; c <= FareValueColumns && c + 1 < f.size(); ++c) {
        if (!parse16(f.at(c + 1), rec.values[c - 1]))
            return QStringLiteral("列 %1 の値「%2」は -32768～32767 の整数ではありません").arg(c).arg(f.at(c + 1));
    }
    return {};
}

}  // namespace

RouteBuild buildRouteFromCsv(const QByteArray& utf8) {
    const CsvRecords csv = parseCsv(utf8);
    if (!csv.error.isEmpty()) {
        RouteBuild b = failAt(csv.errorLine, csv.error);
        b.errorColumn = csv.errorColumn;
        return b;
    }

    std::vector<FareRecordBytes> records;
    std::vector<RouteWarning> warnings;
    // Starts with the lines that parseCsv left out; rows of commas and blanks are added below, so
    // that one warning covers both.
    std::vector<int> blankLines = csv.emptyLines;
    bool firstRow = true;
    qsizetype nameEn = -1;  // the column of English names, when the header has one
    RouteFile route;
    for (size_t i = 0; i < csv.records.size(); ++i) {
        QStringList f = csv.records[i];
        const int line = csv.lineOf[i];
        // Skipped before the header test, so blank rows above a header do not use up its chance to
        // be recognised.
        if (isBlankRecord(f, csv.quoted[i])) {
            blankLines.push_back(line);
            continue;
        }
        // Only the exact header is taken as one; any other first row is a stop.
        const bool headerCandidate = std::exchange(firstRow, false);
        qsizetype headerNameEn = -1;
        // Later rows get 0, which counts as no header, so a repeated header line is treated as a
        // stop.
        const qsizetype mismatch = headerCandidate ? headerMismatch(f, headerNameEn) : 0;
        if (mismatch < 0) {
            nameEn = headerNameEn;
            continue;
        }
        QString english;
        // Taking the English name out moves the later fields back to the places readStop expects.
        // The column is never the first, so the name and its quoted flag stay at index 0. A row
        // too short to reach the column gets an empty English name.
        if (nameEn > 0 && nameEn < f.size()) {
            english = f.takeAt(nameEn).trimmed();
        }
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
            // Counts characters, so a minus sign takes a place: 9999 fits, but -1234 has five
            // characters and gives a warning.
            if (QString::number(v).size() > FareCellDigits)
                warnings.push_back({line, QStringLiteral("列 %1 の値 %2 は %3 桁の運賃表示に収まらず「%4」と表示されます")
                                              .arg(c)
                                              .arg(v)
                                              .arg(FareCellDigits)
                                              .arg(fareCellText(v))});
        }
        // The name is decoded again from its Shift-JIS bytes, so the route file carries the name
        // as the fare file holds it, not the CSV's spelling. This has to come before rec is moved
        // away below.
        route.stops.push_back({sjis::decode(rec.name), QString(), english, QString(), std::nullopt, std::nullopt});
        records.push_back(std::move(rec));
    }
    if (records.empty())
        return failAt(csv.lineOf.empty() ? 1 : csv.lineOf.back(), QStringLiteral("停留所がありません"));

    if (!blankLines.empty()) {
        // The list was joined from two sources, each in order but not with each other, and
        // lineRanges needs ascending numbers.
        std::sort(blankLines.begin(), blankLines.end());
        warnings.insert(warnings.begin(),
                        {blankLines.front(), QStringLiteral("空の行 %1 行を読み飛ばしました（%2 行目）")
                                                 .arg(blankLines.size())
                                                 .arg(lineRanges(blankLines))});
    }

    RouteBuild b;
    // Depends on the header alone: a name_en column whose cells are all empty still produces a
    // route file.
    if (nameEn > 0) {
        b.routeFile = writeRouteFile(route);
        // Too large a route file fails the whole build, so no fare file is returned either.
        if (b.routeFile.size() > MaxRouteFileBytes)
            return failAt(csv.lineOf.front(), QStringLiteral("経路ファイルが %1 バイトになり、上限の %2 バイトを超えます")
                                                  .arg(b.routeFile.size())
                                                  .arg(MaxRouteFileBytes));
        // What the program would refuse (a name past its length) is said now.
        const RouteFileRead back = readRouteFile(b.routeFile);
        // Unlike the size limit, this is only a warning, and both files are still returned.
        if (!back.ok())
            warnings.push_back({csv.lineOf.front(), QStringLiteral("経路ファイルはプログラムで読めません（%1）").arg(back.error)});
    }
    b.file = encodeFareFile(records);
    b.stops = static_cast<int>(records.size());
    b.warnings = std::move(warnings);
    return b;
}
