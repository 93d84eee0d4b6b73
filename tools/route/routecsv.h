// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The CSV form of a route for people who make route data: UTF-8, an optional header row,
// then one row per stop: stop name, ticket number, value columns 1..150. A header may add
// the column name_en anywhere after stop: the stops' English names, for the route file.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

#include "core/farefile.h"

// Splits CSV text into records of fields with the strict reader of csvreader.h.
// lineOf[i] is the 1-based line where record i starts; quoted[i][j] tells whether field j
// of record i was written in quotes. Text that is not UTF-8 (Shift-JIS, UTF-16, any NUL
// byte) is refused, not guessed at.
struct CsvRecords {
    std::vector<QStringList> records;
    std::vector<int> lineOf;
    std::vector<QList<bool>> quoted;
    std::vector<int> emptyLines;  // lines with nothing on them at all, which are not records
    QString error;  // non-empty for text that is not UTF-8 or a quoting fault
    int errorLine = 0;
    int errorColumn = 0;  // character column of a quoting fault, else 0
};
CsvRecords parseCsv(const QByteArray& utf8);

// One CSV field, quoted when it holds a comma, a quote or a line break, or is blank
// (so that an empty stop name reads back as a name, not as a missing one).
QString csvField(const QString& text);

// The route as CSV text: header and one row per stop, `columns` value columns (0..150).
QString routeToCsv(const std::vector<FareRow>& rows, int columns);

// Why the rows cannot be written as CSV text (a NUL character in a stop name, which
// would cut the text short), naming the stop; empty when they can.
QString routeCsvProblem(const std::vector<FareRow>& rows);

// What the fare cells show by default: 4 digit positions (Keta) and zero rule 0.
inline constexpr int FareCells = 24;
inline constexpr int FareCellDigits = 4;

// The characters a fare cell with the default settings lights for a value.
QString fareCellText(qint16 value);

// A fare data file from route CSV, or the first problem with its CSV line number.
struct RouteWarning {
    int line = 0;
    QString text;
};
struct RouteBuild {
    QByteArray file;
    int stops = 0;
    QString error;  // empty on success
    int errorLine = 0;
    int errorColumn = 0;  // 0 when the fault is the line's as a whole
    std::vector<RouteWarning> warnings;  // things written as asked that may not be meant
    QByteArray routeFile;  // the route file, when the CSV has a name_en column; else empty
    bool ok() const { return error.isEmpty(); }
};
RouteBuild buildRouteFromCsv(const QByteArray& utf8);
