// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Loading a route's fare data file into the fare table (layout in faretable.h).

#include <QByteArray>
#include <QString>
#include <vector>

#include "faretable.h"

class QIODevice;

enum class FareLoadStatus {
    Loaded,
    Missing,          // the file does not exist
    EmptyRoute,       // row count 0
    SectionTooLarge,  // row count − 1 is below the section (also any negative count)
    GeneralError,     // anything else: count above 301, a short file, a read error
};

struct FareLoadResult {
    FareLoadStatus status = FareLoadStatus::GeneralError;
    QString message;       // the text the program shows; empty when loaded
    qint64 offset = -1;    // byte offset of the problem for a damaged file, else -1
    int stopCount = 0;     // the row count read from the file (when one was read)

    bool ok() const { return status == FareLoadStatus::Loaded; }
};

// The messages of the failures the program names itself.
QString fareMissingMessage();
QString fareEmptyRouteMessage();
QString fareSectionMessage();

// Path text of a route's fare file: folder (+ "\" by the folder rule) + route number + ".hy3".
QString fareFilePath(const QString& folder, const QString& routeDigits);

// One stop record as it is written: the name already in CP932 bytes.
struct FareRecordBytes {
    QByteArray name;  // at most 65535 bytes
    qint16 ticket = 0;
    std::array<qint16, FareValueColumns> values{};
};

// Reads a whole fare data stream (from its start) against the section, with every check
// of the loader, into records whose names are the file's bytes. The reader is bounded by
// the stream: a forged count or name length never reads past the end or sizes an
// allocation beyond what is really there.
FareLoadResult readFareRecords(QIODevice& in, int section, std::vector<FareRecordBytes>& rows);
// The same, every name decoded.
FareLoadResult readFareStream(QIODevice& in, int section, std::vector<FareRow>& rows);

// Loads the fare file at a path text ("\" or "/" separated). On success the table holds
// the rows, DataCount = N and DataIndex = section − 1; on failure nothing in io changes.
FareLoadResult loadFareFileAt(DataIo& io, const QString& pathText, int section);

// LoadFareFile: the fare file of the route in the folder, by the file-name rule.
FareLoadResult LoadFareFile(DataIo& io, const QString& folder, const QString& routeDigits, int section);

// The bytes of a fare data file holding the records (count = records.size(), which the
// caller keeps within 0..301; longer names are the caller's error to catch).
QByteArray encodeFareFile(const std::vector<FareRecordBytes>& records);
