// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: a GTFS-JP import from any bytes. The input is cut at 0xFF bytes into the
// feed's files (stops, routes, trips, stop_times, fare_attributes, fare_rules,
// translations); whatever they hold, the import ends with files or with a message, never a
// crash, and the files it makes stay within the fare data file's limits.
#include <cstddef>
#include <cstdint>

#include "tools/route/gtfsimport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QList<QByteArray> parts = QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)).split('\xFF');
    const QStringList names = gtfsFileNames();
    FeedFiles feed;
    feed.source = QStringLiteral("fuzz");
    for (qsizetype k = 0; k < parts.size() && k < names.size(); ++k)
        feed.files[names[k]] = parts[k];
    QString error;
    (void)listGtfsFeed(feed, error);
    GtfsChoice choice;
    choice.routeId = QStringLiteral("101");
    choice.missingFareZero = size % 2 == 0;
    const GtfsImport im = importGtfsTrip(feed, choice);
    if (im.ok() == im.fareFile.isEmpty() || im.ok() == im.announcementFile.isEmpty())
        __builtin_trap();
    if (im.ok() && (im.records.size() < 2 || im.records.size() > size_t(FareRowCount) ||
                    im.announcements.size() != qsizetype(im.records.size())))
        __builtin_trap();
    return 0;
}
