// SPDX-License-Identifier: GPL-3.0-or-later
#include "faretable.h"

#include "text/sjis.h"

// Holds the fare rows, addressed from 1, with out-of-range reads giving empty or 0 and
// out-of-range writes returning false. A stop name is kept either as text or as undecoded bytes,
// and nameIsBytes tells which one counts. Readers go through stopName, which decodes bytes on each
// call.
void FareTable::clear() {
    m_rows.fill(Row{});
}

bool FareTable::setCell(int row, int column, const FareCellValue& value) {
    if (row < 1 || row > FareRowCount || column < 1 || column > FareCellColumns)
        return false;
    Row& r = m_rows[row - 1];
    if (column == 1) {
        // A value of the wrong type is refused before anything in the row changes.
        if (!std::holds_alternative<QString>(value))
            return false;
        r.fields.name = std::get<QString>(value);
        // Without dropping the bytes and the flag, stopName would go on showing the old name.
        r.nameBytes.clear();
        r.nameIsBytes = false;
        return true;
    }
    if (!std::holds_alternative<qint16>(value))
        return false;
    const qint16 v = std::get<qint16>(value);
    if (column == 2)
        r.fields.ticket = v;
    else
        r.fields.values[column - 3] = v;
    return true;
}

bool FareTable::setStopNameBytes(int row, const QByteArray& bytes) {
    if (row < 1 || row > FareRowCount)
        return false;
    Row& r = m_rows[row - 1];
    r.fields.name.clear();
    r.nameBytes = bytes;
    r.nameIsBytes = true;
    return true;
}

FareRow FareTable::row(int row) const {
    if (row < 1 || row > FareRowCount)
        return FareRow{};
    FareRow r = m_rows[row - 1].fields;
    // The stored text is empty for a name set as bytes, so the copy needs the decoded one.
    r.name = stopName(row);
    return r;
}

QString FareTable::stopName(int row) const {
    if (row < 1 || row > FareRowCount)
        return QString();
    const Row& r = m_rows[row - 1];
    return r.nameIsBytes ? sjis::decode(r.nameBytes) : r.fields.name;
}

qint16 FareTable::ticketNumber(int row) const {
    return row < 1 || row > FareRowCount ? 0 : m_rows[row - 1].fields.ticket;
}

qint16 FareTable::value(int row, int column) const {
    if (row < 1 || row > FareRowCount || column < 1 || column > FareValueColumns)
        return 0;
    return m_rows[row - 1].fields.values[column - 1];
}

bool FareTable::operator==(const FareTable& other) const {
    // Compares through row, so a name set as bytes equals the same name set as text.
    for (int k = 1; k <= FareRowCount; ++k)
        if (row(k) != other.row(k))
            return false;
    return true;
}

QString fareCellRangeMessage() {
    return QStringLiteral("インデックスが有効範囲にありません。");
}
