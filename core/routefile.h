// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The route file: N.route.toml beside N.hy3, what the two fare-era files have no place
// for — the trip's times, its ids and the stops' readings and English names. UTF-8 TOML,
// documented in docs/route-file.md. Its stops match the fare file's rows one for one.

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

#include "faretable.h"

inline constexpr int RouteFileVersion = 1;
inline constexpr qint64 MaxRouteFileBytes = 1024 * 1024;
inline constexpr char RouteFileFormat[] = "zelmora-route";
// The latest time a file may hold: the service day's 30-hour clock ends at 29:59:59, the
// morning after.
inline constexpr int MaxRouteTime = 30 * 3600 - 1;

struct RouteStop {
    QString name;     // as in the fare file
    QString reading;  // kana, when known
    QString nameEn;   // the operator's English name, when known
    QString stopId;
    // Seconds after the service day's midnight: a trip after midnight passes 86400.
    std::optional<int> arrival;
    std::optional<int> departure;
    bool operator==(const RouteStop&) const = default;
};

struct RouteFile {
    QString route;       // GTFS route_short_name or id
    QString headsign;    // the trip's destination
    QString headsignEn;  // in English, when known
    QString trip;        // GTFS trip_id, when imported
    QString service;     // GTFS service_id, when imported
    std::vector<RouteStop> stops;  // in travel order

    // Whether every stop has a departure (the last an arrival): the drive can follow it.
    bool hasTimes() const;
    bool operator==(const RouteFile&) const = default;
};

// "08:00:30", "25:10:00": hours may pass 24. Empty when the text is no such time.
std::optional<int> parseRouteTime(const QString& text);
QString routeTimeText(int seconds);

// The file's bytes: UTF-8, LF, keys in the documented order, empty texts and absent times
// left out.
QByteArray writeRouteFile(const RouteFile& route);

struct RouteFileRead {
    RouteFile route;
    QString error;  // empty when read; "line N: …" where the place is known
    bool ok() const { return error.isEmpty(); }
};

// Reads a route file's bytes; anything unknown, of the wrong type or out of order is an
// error naming its line.
RouteFileRead readRouteFile(const QByteArray& bytes);

// Why the route's stops are not the fare file's rows 1..rows one for one (their count, or
// the first row whose name differs), or an empty text.
QString routeFileMismatch(const RouteFile& route, const FareTable& table, int rows);

enum class RouteFileStatus {
    None,     // no route file beside the fare file
    Read,     // read, and its stops are the fare file's rows
    Refused,  // damaged or not the fare file's route: see message
};

struct RouteFileLoad {
    RouteFileStatus status = RouteFileStatus::None;
    RouteFile route;   // when read
    QString fileName;  // "12.route.toml"
    QString message;   // why it was refused, with the file's name
    // The route when it was read and matches its fare file, else null.
    const RouteFile* read() const { return status == RouteFileStatus::Read ? &route : nullptr; }
};

// The route file of route `number` in the folder, checked against the fare file just read
// (its rows 1..rows).
RouteFileLoad loadRouteFile(const QString& folder, const QString& number, const FareTable& table, int rows);
