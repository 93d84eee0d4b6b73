#pragma once
// The CSV form of a route for people who make route data: UTF-8, one header row, then
// one row per stop: stop name, ticket number, value columns 1..150.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

#include "core/farefile.h"

// Splits CSV text into records of fields (RFC 4180 quoting, LF or CR LF line ends,
// a leading UTF-8 byte-order mark ignored). lineOf[i] is the 1-based line where record i starts.
struct CsvRecords {
    std::vector<QStringList> records;
    std::vector<int> lineOf;
    QString error;  // non-empty for an unterminated quote
    int errorLine = 0;
};
CsvRecords parseCsv(const QByteArray& utf8);

// One CSV field, quoted when it holds a comma, a quote or a line break.
QString csvField(const QString& text);

// The route as CSV text: header and one row per stop, `columns` value columns (0..150).
QString routeToCsv(const std::vector<FareRow>& rows, int columns);

// A fare data file from route CSV, or the first problem with its CSV line number.
struct RouteBuild {
    QByteArray file;
    int stops = 0;
    QString error;  // empty on success
    int errorLine = 0;
    bool ok() const { return error.isEmpty(); }
};
RouteBuild buildRouteFromCsv(const QByteArray& utf8);
