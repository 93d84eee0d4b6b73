// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One trip of a GTFS-JP feed as a route's fare data file and announcement file.
//
// Tickets (整理券) follow the boarding stops in travel order: the first stop where
// passengers may board hands out ticket 1, each later one (pickup_type not 1) the next
// number; the last stop and stops with pickup_type 1 hand out none (ticket 0). In the row
// of stop k, value column c holds the fare from the stop that handed out ticket c to stop
// k, for every ticket handed out before stop k, and 0 for the rest. A fare of 0 yen is
// written −1, the value the cells show as 0 (0 itself shows nothing).
//
// Fares: fare_rules.txt with fare_attributes.txt, matched as GTFS defines (origin and
// destination by zone_id, contains_id by the zones passed, route_id when the rule has
// one). A rule naming the route wins over one without; among equals the cheapest applies.
//
// Announcements: a greeting for the first stop, "…このバスは、<headsign>行きです。" (step
// flag 0: the panel already shows that stop when the route is set), then "次は、<stop>です。" for every later stop with
// step flag 1, so that "送り" says the next stop and steps the fares to it. Sound flags 0.
// A stop name with a kana reading in translations.txt (language ja-Hrkt, in the GTFS-JP
// layout trans_id, lang, translation or the GTFS layout table_name, field_name, language,
// translation, record_id, field_value) is written in ruby notation: ｜御崎《みさき》.
//
// The route file (N.route.toml) keeps the rest: the trip's route, headsign, trip_id and
// service_id, and for each stop its reading, its English name (translations.txt, language
// en, in either layout), its stop_id and its arrival and departure times as the feed gives
// them (past 24:00:00 for a trip after midnight). A trip run by frequencies.txt, or whose
// times go backwards, has no times there; a name without a translation has none.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "core/farefile.h"
#include "core/routefile.h"
#include "gtfsfeed.h"

// The files the import reads; feeds may hold more.
QStringList gtfsFileNames();

struct GtfsChoice {
    QString tripId;     // this trip, or else
    QString routeId;    // the trip of this route with the most stops
    QString direction;  // with --route: only trips with this direction_id
    QString service;    // with --route: only trips with this service_id
    bool missingFareZero = false;  // a pair without a fare gets 0 and a warning, not an error
};

struct GtfsImport {
    QString error;         // empty on success; "file:line:column: …" when the place is known
    QStringList warnings;  // written as asked but worth a look
    QString summary;       // which trip was taken, its stops and tickets

    QString tripId;
    std::vector<FareRecordBytes> records;  // the fare data file's stops
    QStringList announcements;             // the texts, in order
    QByteArray fareFile;                   // N.hy3
    QByteArray announcementFile;           // Ntp.csv: Shift-JIS, CR LF
    RouteFile route;                       // times, ids, readings and English names
    QByteArray routeFile;                  // N.route.toml

    bool ok() const { return error.isEmpty(); }
};

GtfsImport importGtfsTrip(const FeedFiles& feed, const GtfsChoice& choice);

// The feed's routes (id and names) with their trips: stop count, first departure,
// direction, service and headsign; error set when the feed cannot be read.
QString listGtfsFeed(const FeedFiles& feed, QString& error);
// The same list handed to write piece by piece, once the feed is read: false, with the
// error and nothing written, when it cannot be.
bool listGtfsFeed(const FeedFiles& feed, const std::function<void(const QString&)>& write, QString& error);

// One announcement file line: the text (quoted when it holds a comma or a quote), the
// step flag and the sound flag, ended by CR LF.
QString announcementLine(const QString& text, int stepFlag, int soundFlag);
