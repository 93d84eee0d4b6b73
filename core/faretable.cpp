// SPDX-License-Identifier: GPL-3.0-or-later
#include "faretable.h"

namespace {
const FareRow kEmptyRow;
}

void FareTable::clear() {
    m_rows.fill(FareRow{});
}

bool FareTable::setCell(int row, int column, const FareCellValue& value) {
    if (row < 1 || row > FareRowCount || column < 1 || column > FareCellColumns)
        return false;
    FareRow& r = m_rows[row - 1];
    if (column == 1) {
        if (!std::holds_alternative<QString>(value))
            return false;
        r.name = std::get<QString>(value);
        return true;
    }
    if (!std::holds_alternative<qint16>(value))
        return false;
    const qint16 v = std::get<qint16>(value);
    if (column == 2)
        r.ticket = v;
    else
        r.values[column - 3] = v;
    return true;
}

const FareRow& FareTable::row(int row) const {
    if (row < 1 || row > FareRowCount)
        return kEmptyRow;
    return m_rows[row - 1];
}

QString FareTable::stopName(int r) const { return row(r).name; }

qint16 FareTable::ticketNumber(int r) const { return row(r).ticket; }

qint16 FareTable::value(int r, int column) const {
    if (column < 1 || column > FareValueColumns)
        return 0;
    return row(r).values[column - 1];
}

QString fareCellRangeMessage() {
    return QStringLiteral("インデックスが有効範囲にありません。");
}

