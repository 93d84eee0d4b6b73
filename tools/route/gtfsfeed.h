// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The files of a GTFS feed, read from a folder or a .zip archive into memory.
//
// Operators' archives are not all alike: some hold the files at the top, some inside one
// folder (the archive's own name), some add a __MACOSX folder or write names in upper
// case. The feed's files are those in the shallowest folder that holds stops.txt; names
// are matched without regard to case.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <map>

// A feed file or archive larger than this is refused: far above a city's bus network
// (its stop_times.txt is tens of megabytes), low enough that a damaged or hostile archive
// (a "zip bomb") cannot fill memory.
inline constexpr qint64 MaxFeedFileBytes = 512LL * 1024 * 1024;

struct FeedFiles {
    QString source;                       // the folder or archive as given
    std::map<QString, QByteArray> files;  // by lower-case file name: "stops.txt"
    QString error;                        // empty when read

    bool ok() const { return error.isEmpty(); }
    bool has(const QString& name) const { return files.count(name) > 0; }
};

// Reads the named files (lower case, "stops.txt") that the feed has; names it lacks are
// simply absent. A folder or a file whose name ends in .zip (any case) is read as such.
FeedFiles readFeed(const QString& path, const QStringList& names, qint64 maxFileBytes = MaxFeedFileBytes);

// The files of a .zip archive held in memory (for readFeed and for tests).
FeedFiles readFeedArchive(const QByteArray& archive, const QString& source, const QStringList& names,
                          qint64 maxFileBytes = MaxFeedFileBytes);
