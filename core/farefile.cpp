// SPDX-License-Identifier: GPL-3.0-or-later
#include "farefile.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include "paths.h"
#include "report.h"
#include "text/sjis.h"

namespace {

// Reads a route's fare file into the fare table and encodes records back to the same layout.
// readFareRecords does all the checking and collects raw records; readFareStream decodes their
// names, while loadFareFileAt copies them into the shared table only after the whole file was
// read. Failures travel back as a FareLoadResult with a status, a message and, for damaged data, a
// byte offset.
FareLoadResult fail(FareLoadStatus status, const QString& message, qint64 offset = -1, int count = 0) {
    FareLoadResult r;
    r.status = status;
    r.message = message;
    r.offset = offset;
    r.stopCount = count;
    return r;
}

// Reads exactly n bytes or reports how far the stream got.
bool readExact(QIODevice& in, qint64 n, QByteArray& out) {
    out = in.read(n);
    // A short read leaves the bytes it got in out, so callers can add its size to their offset to
    // report where the data ended.
    return out.size() == n;
}

qint16 int16At(const char* p) { return qFromLittleEndian<qint16>(p); }

}  // namespace

QString fareMissingMessage() { return QStringLiteral("指定した系統のデータがありません..."); }

QString fareEmptyRouteMessage() {
    return QStringLiteral("指定した系統はデータの数が0(未登録)の可能性があります...");
}

QString fareSectionMessage() {
    return QStringLiteral("指定した区間はデータの数よりも多いです...\r\n  解決法：正しい区間を入力して下さい.");
}

QString fareFilePath(const QString& folder, const QString& routeDigits) {
    return withFolderSeparator(folder) + routeNumberText(routeDigits) + QStringLiteral(".hy3");
}

FareLoadResult readFareRecords(QIODevice& in, int section, std::vector<FareRecordBytes>& rows) {
    rows.clear();
    QByteArray buf;
    if (!readExact(in, 2, buf))
        return fail(FareLoadStatus::GeneralError,
                    QStringLiteral("運賃データファイルが短すぎます（停留所数が読めません）。"), buf.size());
    const qint16 count = int16At(buf.constData());
    // Tested before the section check, which a count of 0 would also fail for section 0 or above,
    // giving the wrong message.
    if (count == 0)
        return fail(FareLoadStatus::EmptyRoute, fareEmptyRouteMessage(), 0, count);
    // The section must stay below the last stop: with 10 stops, section 9 passes and 10 is
    // refused. For a section of 0 or above, negative counts end here too.
    if (count - 1 < section)
        return fail(FareLoadStatus::SectionTooLarge, fareSectionMessage(), 0, count);
    // Must precede the reserve and the copy into the table, which has only FareRowCount rows.
    if (count > FareRowCount)
        return fail(FareLoadStatus::GeneralError,
                    QStringLiteral("運賃データの停留所数が多すぎます（%1 件、最大 %2 件）。")
                        .arg(count)
                        .arg(FareRowCount),
                    0, count);

    rows.reserve(count);  // count is at most 301 here
    qint64 offset = 2;
    // Drops the records read so far, so a caller gets either the whole route or no rows.
    const auto shortFile = [&](int stop, qint64 at) {
        rows.clear();
        return fail(FareLoadStatus::GeneralError,
                    QStringLiteral("運賃データファイルが途中で終わっています（停留所 %1 / %2 の途中、%3 バイト目）。")
                        .arg(stop)
                        .arg(count)
                        .arg(at),
                    at, count);
    };
    for (int k = 1; k <= count; ++k) {
        if (!readExact(in, 2, buf))
            return shortFile(k, offset + buf.size());
        // Read as unsigned, unlike the count, so lengths above 32767 stay positive.
        const quint16 nameLength = qFromLittleEndian<quint16>(buf.constData());
        // The offset moves only after a part was read in full. If the first name claims 10 bytes
        // and 4 are there, the reported offset is 4 + 4 = 8.
        offset += 2;
        // The name length is 16-bit, so a forged length asks for at most 64 KiB.
        if (!readExact(in, nameLength, buf))
            return shortFile(k, offset + buf.size());
        FareRecordBytes row;
        row.name = buf;
        offset += nameLength;
        if (!readExact(in, 2 + 2 * FareValueColumns, buf))
            return shortFile(k, offset + buf.size());
        row.ticket = int16At(buf.constData());
        for (int c = 0; c < FareValueColumns; ++c)
            row.values[c] = int16At(buf.constData() + 2 + 2 * c);
        offset += 2 + 2 * FareValueColumns;
        rows.push_back(std::move(row));
    }
    FareLoadResult ok;
    ok.status = FareLoadStatus::Loaded;
    ok.stopCount = count;
    return ok;
}

FareLoadResult readFareStream(QIODevice& in, int section, std::vector<FareRow>& rows) {
    rows.clear();
    std::vector<FareRecordBytes> records;
    const FareLoadResult result = readFareRecords(in, section, records);
    // After a failure the records are empty, so rows stays empty as well.
    rows.reserve(records.size());
    for (const FareRecordBytes& r : records)
        rows.push_back(FareRow{sjis::decode(r.name), r.ticket, r.values});
    return result;
}

FareLoadResult loadFareFileAt(DataIo& io, const QString& pathText, int section) {
    const QString path = toLocalPath(pathText);

    // Step 1: prove that the file exists, without creating it.
    if (!QFileInfo::exists(path))
        return fail(FareLoadStatus::Missing, fareMissingMessage());
    QFile file(path);
    // A directory passes the existence test above, so it is turned away here as a general error
    // rather than as a missing route.
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly))
        return fail(FareLoadStatus::GeneralError,
                    QStringLiteral("運賃データファイルを開けません（%1）。").arg(pathText));

    std::vector<FareRecordBytes> rows;
    FareLoadResult result = readFareRecords(file, section, rows);
    file.close();
    if (!result.ok())
        return result;

    // Step 7: only now, with the whole file read, replace the previous route. The names
    // go in as their bytes, each decoded when it is shown.
    io.table.clear();
    // The table was cleared first because a shorter route would otherwise leave the previous
    // route's last rows behind it.
    for (int k = 1; k <= static_cast<int>(rows.size()); ++k) {
        const FareRecordBytes& r = rows[k - 1];
        io.table.setStopNameBytes(k, r.name);
        io.table.setCell(k, 2, r.ticket);
        // Column 1 is the name and 2 the ticket, so fare c goes to column 2 + c: the first fare,
        // values[0], lands in column 3.
        for (int c = 1; c <= FareValueColumns; ++c)
            io.table.setCell(k, 2 + c, r.values[c - 1]);
    }
    io.route.DataCount = static_cast<qint16>(rows.size());
    // Section 1 gives index 0. The count check has already kept section - 1 at least two below the
    // count.
    io.route.DataIndex = static_cast<qint16>(section - 1);
    return result;
}

FareLoadResult LoadFareFile(DataIo& io, const QString& folder, const QString& routeDigits, int section) {
    return loadFareFileAt(io, fareFilePath(folder, routeDigits), section);
}

QByteArray encodeFareFile(const std::vector<FareRecordBytes>& records) {
    QByteArray out;
    // Writes the low byte first whatever the machine's byte order, matching the little-endian
    // reads.
    const auto put16 = [&out](quint16 v) {
        out.append(static_cast<char>(v & 0xFF));
        out.append(static_cast<char>(v >> 8));
    };
    put16(static_cast<quint16>(records.size()));
    for (const FareRecordBytes& r : records) {
        put16(static_cast<quint16>(r.name.size()));
        out.append(r.name);
        // The cast keeps the bit pattern: -1 is written as FF FF and int16At reads it back as -1.
        put16(static_cast<quint16>(r.ticket));
        for (qint16 v : r.values)
            put16(static_cast<quint16>(v));
    }
    return out;
}
