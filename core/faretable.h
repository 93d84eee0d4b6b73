// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// DataIo: the fare table of the current route and the route state.
//
// Fare data file (.hy3), little-endian, no padding:
//   offset 0: int16 N, the row count
//   then N stop records, back to back, each 304 + L bytes:
//     uint16 L             byte length of the stop name
//     L bytes              stop name in Shift-JIS (CP932), no terminator
//     int16                ticket number (整理券番号) of the stop
//     150 × int16          value columns 1..150; columns 1..24 are the fares of tickets 1..24
//   bytes after the N-th record are not read.

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <variant>

inline constexpr int FareRowCount = 301;     // rows 1..301
inline constexpr int FareValueColumns = 150; // value columns 1..150
inline constexpr int FareCellColumns = 152;  // SetFareCell columns: 1 name, 2 ticket, 3..152 values

struct FareRow {
    QString name;
    qint16 ticket = 0;
    std::array<qint16, FareValueColumns> values{};  // values[c - 1] is value column c

    bool operator==(const FareRow&) const = default;
};

// What SetFareCell writes: the stop name (column 1) is text, every other column a number.
using FareCellValue = std::variant<QString, qint16>;

// The 301 rows of the current route, 1-based.
class FareTable {
public:
    void clear();  // ClearFareTable

    // Writes one cell; false (and nothing written) for a row outside 1..301, a column
    // outside 1..152 or a value of the wrong kind for the column.
    bool setCell(int row, int column, const FareCellValue& value);
    // Writes the stop name (column 1) as the fare file's Shift-JIS bytes, decoded each
    // time it is read: a load then decodes no name that is never shown (301 names of
    // 64 KiB took over a second to decode). False for a row outside 1..301.
    bool setStopNameBytes(int row, const QByteArray& bytes);

    // Readers; a row outside 1..301 or a column outside 1..150 reads as empty / 0.
    QString stopName(int row) const;
    qint16 ticketNumber(int row) const;
    qint16 value(int row, int column) const;

    FareRow row(int row) const;  // a row outside 1..301 reads as a cleared row

    // Equal when every row reads the same, however its name was written.
    bool operator==(const FareTable& other) const;

private:
    struct Row {
        FareRow fields;        // the name here when it was written as text
        QByteArray nameBytes;  // the name when it was written as bytes
        bool nameIsBytes = false;
    };
    std::array<Row, FareRowCount> m_rows;
};

// Text of the out-of-range error of SetFareCell.
QString fareCellRangeMessage();

// The route state that route setting and stepping work on.
struct RouteState {
    QString KeitouText;    // route digits as entered, leading zeros kept
    qint16 StartKukan = 0; // start section 1..300; 0 before the first route setting
    qint16 DataIndex = 0;  // 0-based index of the current row
    qint16 DataCount = 0;  // row count of the loaded route; 0 until one is loaded
    QString KeptDate;      // ticket date fixed at route setting
};

// The fare core's state: the simulation holds one for the whole run.
struct DataIo {
    FareTable table;
    RouteState route;
};
