// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The files of a GTFS feed in a folder or a .zip archive, read as streams.
//
// Operators' archives are not all alike: some hold the files at the top, some inside one
// folder (the archive's own name), some add a __MACOSX folder or write names in upper
// case. The feed's files are those in the shallowest folder that holds stops.txt; names
// are matched without regard to case.
//
// A file is read in chunks while the import goes through it, so memory does not follow
// the feed's size. Every byte read counts against two limits: one for each file and one
// for all of them together. A file whose size (or, in an archive, declared size) is over
// them is refused before any of it is read; one that turns out larger than it said is
// cut off at the limit.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>

#include "csvreader.h"

// A feed file or archive larger than this is refused: far above a city's bus network
// (its stop_times.txt is tens of megabytes), low enough that a damaged or hostile archive
// (a "zip bomb") cannot hold the import for long.
inline constexpr qint64 MaxFeedFileBytes = 512LL * 1024 * 1024;
// All files of a feed that the import reads, together.
inline constexpr qint64 MaxFeedTotalBytes = 1024LL * 1024 * 1024;
// A field of a feed file: a stop name or a headsign is a few dozen bytes.
inline constexpr qsizetype MaxFeedFieldBytes = 64 * 1024;

struct FeedLimits {
    qint64 fileBytes = MaxFeedFileBytes;
    qint64 totalBytes = MaxFeedTotalBytes;
};

// The bytes read so far of each file during one import, for the limit over all of them
// (a file read twice counts once).
struct FeedTally {
    std::map<QString, qint64> bytes;
    qint64 total() const;
};

class FeedStore;

struct FeedFiles {
    QString source;                       // the folder or archive as given
    std::map<QString, QByteArray> files;  // files held in memory (tests, fuzzing): "stops.txt"
    QString error;                        // empty when the feed's files were found
    FeedLimits limits;
    std::shared_ptr<FeedStore> store;     // the folder or archive the other files come from

    bool ok() const { return error.isEmpty(); }
    bool has(const QString& name) const;
    // The file by lower-case name, to be read once through; nullptr, with the error, when
    // it cannot be opened or is over a limit already.
    std::unique_ptr<ByteSource> open(const QString& name, FeedTally& tally, QString& error) const;
};

// Finds the named files (lower case, "stops.txt") that the feed has; names it lacks are
// simply absent. A folder or a file whose name ends in .zip (any case) is read as such.
FeedFiles readFeed(const QString& path, const QStringList& names, const FeedLimits& limits = {});

// The files of a .zip archive held in memory (for tests).
FeedFiles readFeedArchive(const QByteArray& archive, const QString& source, const QStringList& names,
                          const FeedLimits& limits = {});
