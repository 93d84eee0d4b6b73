// SPDX-License-Identifier: GPL-3.0-or-later
#include "gtfsimport.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "core/ticketlayout.h"
#include "csvreader.h"
#include "text/sjis.h"

namespace {

const QString StopsFile = QStringLiteral("stops.txt");
const QString RoutesFile = QStringLiteral("routes.txt");
const QString TripsFile = QStringLiteral("trips.txt");
const QString StopTimesFile = QStringLiteral("stop_times.txt");
const QString FareAttributesFile = QStringLiteral("fare_attributes.txt");
const QString FareRulesFile = QStringLiteral("fare_rules.txt");
const QString TranslationsFile = QStringLiteral("translations.txt");

constexpr int MaxTickets = FareValueColumns;  // one value column per ticket
constexpr int PanelTickets = StandardCells;   // the fare cells of the standard panel
constexpr int MaxFare = 32767;

// A feed file read record by record, its columns looked up by header name (in any order,
// with any extra columns). Values are trimmed: hand-made feeds put blanks after commas.
class Table {
public:
    Table(const FeedFiles& feed, const QString& name) : m_name(name), m_reader(feed.files.at(name)) {}

    // Reads the header; false, with the error, when a required column is missing.
    bool open(const QStringList& required, QString& error) {
        if (!m_reader.next(m_record)) {
            error = m_reader.failed() ? readerError() : QStringLiteral("%1:1:1: 空のファイルです（見出し行がありません）").arg(m_name);
            return false;
        }
        for (qsizetype i = 0; i < m_record.fields.size(); ++i) {
            const QString name = m_record.fields.at(i).trimmed().toLower();
            if (name.isEmpty())
                continue;
            if (m_columns.contains(name)) {
                error = QStringLiteral("%1: 見出し %2 が 2 回あります").arg(where(static_cast<int>(i)), name);
                return false;
            }
            m_columns.insert(name, static_cast<int>(i));
        }
        m_width = static_cast<int>(m_record.fields.size());
        for (const QString& r : required) {
            if (!m_columns.contains(r)) {
                error = QStringLiteral("%1:%2:1: 見出し行に列 %3 がありません（見出し：%4）")
                            .arg(m_name)
                            .arg(m_reader.position(m_record.start).line)
                            .arg(r, m_record.fields.join(QLatin1Char(',')));
                return false;
            }
        }
        return true;
    }

    int column(const QString& name) const { return m_columns.value(name, -1); }

    // The next record that is not blank; false at the end, or with the error set.
    bool next(QString& error) {
        while (m_reader.next(m_record)) {
            if (m_record.isBlank())
                continue;  // blank lines and spreadsheets' empty rows, trailing ones above all
            if (m_record.fields.size() < m_width) {
                error = QStringLiteral("%1:%2:%3: 項目が %4 個しかありません（見出しは %5 個）")
                            .arg(m_name)
                            .arg(m_reader.position(m_record.end).line)
                            .arg(m_reader.position(m_record.end).column)
                            .arg(m_record.fields.size())
                            .arg(m_width);
                return false;
            }
            if (m_record.fields.size() > m_width) {
                error = QStringLiteral("%1: 項目が見出し（%2 個）より多くあります").arg(where(m_width)).arg(m_width);
                return false;
            }
            return true;
        }
        if (m_reader.failed())
            error = readerError();
        return false;
    }

    QString value(int column) const {
        return column >= 0 && column < m_record.fields.size() ? m_record.fields.at(column).trimmed() : QString();
    }

    // "stops.txt:12:5", the place of a field of the current record.
    QString where(int column) const {
        const qsizetype offset =
            column >= 0 && column < m_record.offsets.size() ? m_record.offsets.at(column) : m_record.start;
        const CsvPosition p = m_reader.position(offset);
        return QStringLiteral("%1:%2:%3").arg(m_name).arg(p.line).arg(p.column);
    }

private:
    QString readerError() const {
        const CsvPosition p = m_reader.errorPosition();
        return QStringLiteral("%1:%2:%3: %4").arg(m_name).arg(p.line).arg(p.column).arg(m_reader.error());
    }

    QString m_name;
    CsvReader m_reader;
    CsvRecord m_record;
    QHash<QString, int> m_columns;
    int m_width = 0;
};

// An id as a spreadsheet may have rewritten it: full-width digits narrowed, and a number
// without its leading zeros or a ".0" (0012, 12 and 12.0 are one id).
QString looseId(const QString& id) {
    static const QRegularExpression numeric(QStringLiteral("^([0-9]+)(?:\\.0+)?$"));
    const QString t = id.normalized(QString::NormalizationForm_KC).trimmed();
    const QRegularExpressionMatch m = numeric.match(t);
    if (!m.hasMatch())
        return t;
    QString digits = m.captured(1);
    while (digits.size() > 1 && digits.front() == QLatin1Char('0'))
        digits.remove(0, 1);
    return digits;
}

// Ids of one file: exact first, else the one id that matches loosely.
class IdIndex {
public:
    // False when the id is already there.
    bool add(const QString& id, int index) {
        if (m_exact.contains(id))
            return false;
        m_exact.insert(id, index);
        const QString loose = looseId(id);
        if (m_loose.contains(loose))
            m_loose[loose] = -1;  // two ids alike: no guessing between them
        else
            m_loose.insert(loose, index);
        return true;
    }
    int find(const QString& id) const {
        const auto it = m_exact.constFind(id);
        if (it != m_exact.constEnd())
            return it.value();
        return m_loose.value(looseId(id), -1);
    }

private:
    QHash<QString, int> m_exact;
    QHash<QString, int> m_loose;
};

// A whole number in a field ("10", "10.0", full-width digits); nullopt when it is none.
std::optional<double> number(const QString& text) {
    bool ok = false;
    const double v = text.normalized(QString::NormalizationForm_KC).toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<int> wholeNumber(const QString& text, int lo, int hi) {
    const std::optional<double> v = number(text);
    if (!v || *v != std::floor(*v) || *v < lo || *v > hi)
        return std::nullopt;
    return static_cast<int>(*v);
}

bool isKanaReadingChar(char32_t c) {
    return (c >= 0x3041 && c <= 0x3096) || (c >= 0x3099 && c <= 0x309F) || (c >= 0x30A1 && c <= 0x30FF) ||
           (c >= 0x31F0 && c <= 0x31FF) || (c >= 0xFF66 && c <= 0xFF9F);
}

// A reading fit for ruby notation: kana only once blanks are taken out (the speech's rule).
QString rubyReadingOf(const QString& translation, bool& usable) {
    QString r = translation;
    r.remove(QLatin1Char(' ')).remove(QChar(0x3000)).remove(QLatin1Char('\t'));
    usable = !r.isEmpty();
    for (char32_t c : r.toUcs4())
        usable = usable && isKanaReadingChar(c);
    return r;
}

bool hasRubyMarks(const QString& text) {
    return text.contains(u'｜') || text.contains(u'《') || text.contains(u'》');
}

struct Stop {
    QString id, name, zone;
    QString namePos;  // where stop_name stands, for messages
};

struct Route {
    QString id, shortName, longName;
};

struct Trip {
    QString id, routeId, serviceId, direction, headsign;
    QString headsignPos;
    int route = -1;  // index in routes, -1 when routes.txt lacks it
    int stopCount = 0;
};

struct TripStop {
    int sequence = 0;
    int stop = -1;
    int pickup = 0, dropOff = 0;
    QString where;     // of its stop_id
    QString sequencePos;
};

struct Reading {
    QString text;
    QString where;
};

struct FareAttribute {
    QString id, price, currency;
    QString pricePos, currencyPos;
    std::optional<int> checked;  // the price once checked
};

struct FareRule {
    int fare = -1;
    bool namesRoute = false;
    QString origin, destination;  // loose zone ids, empty for any
};

// Rules of one fare with contains_id: the fare applies when the zones passed are exactly
// the zones listed.
struct ContainsRule {
    int fare = -1;
    bool namesRoute = false;
    QString origin, destination;
    QSet<QString> zones;
};

class Importer {
public:
    explicit Importer(const FeedFiles& feed) : m_feed(feed) {}

    QString error;
    QStringList warnings;
    std::vector<Stop> stops;
    std::vector<Route> routes;
    std::vector<Trip> trips;
    IdIndex stopIds, routeIds, tripIds;

    bool requireFiles(const QStringList& names) {
        for (const QString& n : names)
            if (!m_feed.has(n))
                return fail(QStringLiteral("%1: %2 がありません").arg(m_feed.source, n));
        return true;
    }

    bool readStops() {
        Table t(m_feed, StopsFile);
        if (!t.open({QStringLiteral("stop_id"), QStringLiteral("stop_name")}, error))
            return false;
        const int id = t.column(QStringLiteral("stop_id")), name = t.column(QStringLiteral("stop_name")),
                  zone = t.column(QStringLiteral("zone_id"));
        while (t.next(error)) {
            Stop s{t.value(id), t.value(name), t.value(zone), t.where(name)};
            if (s.id.isEmpty())
                return fail(QStringLiteral("%1: stop_id が空です").arg(t.where(id)));
            if (!stopIds.add(s.id, static_cast<int>(stops.size())))
                return fail(QStringLiteral("%1: stop_id %2 が 2 回あります").arg(t.where(id), s.id));
            stops.push_back(std::move(s));
        }
        return error.isEmpty();
    }

    bool readRoutes() {
        Table t(m_feed, RoutesFile);
        if (!t.open({QStringLiteral("route_id")}, error))
            return false;
        const int id = t.column(QStringLiteral("route_id")), shortName = t.column(QStringLiteral("route_short_name")),
                  longName = t.column(QStringLiteral("route_long_name"));
        while (t.next(error)) {
            Route r{t.value(id), t.value(shortName), t.value(longName)};
            if (!routeIds.add(r.id, static_cast<int>(routes.size())))
                return fail(QStringLiteral("%1: route_id %2 が 2 回あります").arg(t.where(id), r.id));
            routes.push_back(std::move(r));
        }
        return error.isEmpty();
    }

    bool readTrips() {
        Table t(m_feed, TripsFile);
        if (!t.open({QStringLiteral("route_id"), QStringLiteral("service_id"), QStringLiteral("trip_id")}, error))
            return false;
        const int route = t.column(QStringLiteral("route_id")), service = t.column(QStringLiteral("service_id")),
                  id = t.column(QStringLiteral("trip_id")), direction = t.column(QStringLiteral("direction_id")),
                  headsign = t.column(QStringLiteral("trip_headsign"));
        while (t.next(error)) {
            Trip trip;
            trip.id = t.value(id);
            trip.routeId = t.value(route);
            trip.serviceId = t.value(service);
            trip.direction = t.value(direction);
            trip.headsign = t.value(headsign);
            trip.headsignPos = t.where(headsign);
            trip.route = routeIds.find(trip.routeId);
            if (!tripIds.add(trip.id, static_cast<int>(trips.size())))
                return fail(QStringLiteral("%1: trip_id %2 が 2 回あります").arg(t.where(id), trip.id));
            trips.push_back(std::move(trip));
        }
        return error.isEmpty();
    }

    // Stop counts of all trips (for --list and the choice by route).
    bool countStopTimes() {
        Table t(m_feed, StopTimesFile);
        if (!t.open({QStringLiteral("trip_id"), QStringLiteral("stop_id"), QStringLiteral("stop_sequence")}, error))
            return false;
        const int id = t.column(QStringLiteral("trip_id"));
        while (t.next(error)) {
            const int trip = tripIds.find(t.value(id));
            if (trip >= 0)
                ++trips[static_cast<size_t>(trip)].stopCount;
        }
        return error.isEmpty();
    }

    // The stops of one trip in stop_sequence order (files need not list them in order).
    bool readTripStops(int trip, std::vector<TripStop>& out) {
        Table t(m_feed, StopTimesFile);
        if (!t.open({QStringLiteral("trip_id"), QStringLiteral("stop_id"), QStringLiteral("stop_sequence")}, error))
            return false;
        const int id = t.column(QStringLiteral("trip_id")), stop = t.column(QStringLiteral("stop_id")),
                  sequence = t.column(QStringLiteral("stop_sequence")), pickup = t.column(QStringLiteral("pickup_type")),
                  dropOff = t.column(QStringLiteral("drop_off_type"));
        while (t.next(error)) {
            if (tripIds.find(t.value(id)) != trip)
                continue;
            TripStop s;
            s.where = t.where(stop);
            s.sequencePos = t.where(sequence);
            const std::optional<int> seq = wholeNumber(t.value(sequence), 0, std::numeric_limits<int>::max());
            if (!seq)
                return fail(QStringLiteral("%1: stop_sequence「%2」は 0 以上の整数ではありません")
                                .arg(t.where(sequence), t.value(sequence)));
            s.sequence = *seq;
            s.stop = stopIds.find(t.value(stop));
            if (s.stop < 0)
                return fail(QStringLiteral("%1: stop_id %2 は stops.txt にありません").arg(s.where, t.value(stop)));
            for (auto [column, field] : {std::pair{pickup, &s.pickup}, std::pair{dropOff, &s.dropOff}}) {
                if (t.value(column).isEmpty())
                    continue;
                const std::optional<int> v = wholeNumber(t.value(column), 0, 3);
                if (!v)
                    return fail(QStringLiteral("%1: %2「%3」は 0～3 ではありません")
                                    .arg(t.where(column), column == pickup ? QStringLiteral("pickup_type")
                                                                           : QStringLiteral("drop_off_type"),
                                         t.value(column)));
                *field = *v;
            }
            out.push_back(std::move(s));
            if (out.size() > static_cast<size_t>(FareRowCount))
                break;  // too many already; the caller says so
        }
        if (!error.isEmpty())
            return false;
        std::stable_sort(out.begin(), out.end(), [](const TripStop& a, const TripStop& b) { return a.sequence < b.sequence; });
        for (size_t k = 1; k < out.size(); ++k)
            if (out[k].sequence == out[k - 1].sequence)
                return fail(QStringLiteral("%1: stop_sequence %2 がこの便の中で 2 回あります（%3 にも）")
                                .arg(out[k].sequencePos)
                                .arg(out[k].sequence)
                                .arg(out[k - 1].sequencePos));
        return true;
    }

    // Fares that can apply to the route.
    bool readFares(const QString& routeId) {
        Table attrs(m_feed, FareAttributesFile);
        if (!attrs.open({QStringLiteral("fare_id"), QStringLiteral("price")}, error))
            return false;
        const int id = attrs.column(QStringLiteral("fare_id")), price = attrs.column(QStringLiteral("price")),
                  currency = attrs.column(QStringLiteral("currency_type"));
        while (attrs.next(error)) {
            FareAttribute f{attrs.value(id), attrs.value(price), attrs.value(currency),
                            attrs.where(price), attrs.where(currency), std::nullopt};
            if (!m_fareIds.add(f.id, static_cast<int>(m_fares.size())))
                return fail(QStringLiteral("%1: fare_id %2 が 2 回あります").arg(attrs.where(id), f.id));
            m_fares.push_back(std::move(f));
        }
        if (!error.isEmpty())
            return false;

        Table rules(m_feed, FareRulesFile);
        if (!rules.open({QStringLiteral("fare_id")}, error))
            return false;
        const int fare = rules.column(QStringLiteral("fare_id")), route = rules.column(QStringLiteral("route_id")),
                  origin = rules.column(QStringLiteral("origin_id")),
                  destination = rules.column(QStringLiteral("destination_id")),
                  contains = rules.column(QStringLiteral("contains_id"));
        const QString tripRoute = looseId(routeId);
        QHash<QString, int> containsGroups;
        // Zones that no stop has: a rule naming one never applies, which is told.
        QSet<QString> stopZones;
        for (const Stop& s : stops)
            stopZones.insert(looseId(s.zone));
        QStringList unknownZones;
        const auto checkZone = [&](int column) {
            const QString z = looseId(rules.value(column));
            if (!z.isEmpty() && !stopZones.contains(z))
                unknownZones << QStringLiteral("%1 の %2").arg(rules.where(column), rules.value(column));
        };
        while (rules.next(error)) {
            for (int column : {origin, destination, contains})
                if (column >= 0)
                    checkZone(column);
            const QString ruleRoute = rules.value(route);
            if (!ruleRoute.isEmpty() && looseId(ruleRoute) != tripRoute)
                continue;  // another route's rule
            FareRule r;
            r.fare = m_fareIds.find(rules.value(fare));
            if (r.fare < 0)
                return fail(QStringLiteral("%1: fare_id %2 は fare_attributes.txt にありません")
                                .arg(rules.where(fare), rules.value(fare)));
            r.namesRoute = !ruleRoute.isEmpty();
            r.origin = looseId(rules.value(origin));
            r.destination = looseId(rules.value(destination));
            const QString zone = looseId(rules.value(contains));
            if (zone.isEmpty()) {
                m_rulesByPair[pairKey(r.origin, r.destination)].push_back(static_cast<int>(m_rules.size()));
                m_rules.push_back(r);
                continue;
            }
            const QString group = QStringList{QString::number(r.fare), r.namesRoute ? QStringLiteral("r") : QString(),
                                              r.origin, r.destination}
                                      .join(QChar(0x1F));
            if (!containsGroups.contains(group)) {
                containsGroups.insert(group, static_cast<int>(m_containsRules.size()));
                m_containsRules.push_back({r.fare, r.namesRoute, r.origin, r.destination, {}});
            }
            m_containsRules[static_cast<size_t>(containsGroups.value(group))].zones.insert(zone);
        }
        if (!unknownZones.isEmpty())
            warnings << QStringLiteral("%1: どの停留所にもない zone_id を運賃規則が挙げています（%2）。その規則は使われません")
                            .arg(FareRulesFile, unknownZones.mid(0, 5).join(QStringLiteral("、")) +
                                                    (unknownZones.size() > 5 ? QStringLiteral("、ほか %1 か所").arg(unknownZones.size() - 5)
                                                                             : QString()));
        return error.isEmpty();
    }

    enum class FareFound { Yes, Missing, Failed };

    // The fare from stop index `from` to `to` along the trip's stops.
    FareFound fare(const std::vector<TripStop>& trip, size_t from, size_t to, int& yen) {
        const QString zo = looseId(stops[static_cast<size_t>(trip[from].stop)].zone);
        const QString zd = looseId(stops[static_cast<size_t>(trip[to].stop)].zone);
        std::vector<std::pair<bool, int>> candidates;  // names the route, fare index
        QSet<QString> keys;
        for (const QString& o : {zo, QString()})
            for (const QString& d : {zd, QString()})
                keys.insert(pairKey(o, d));
        for (const QString& key : keys) {
            const auto it = m_rulesByPair.constFind(key);
            if (it == m_rulesByPair.constEnd())
                continue;
            for (int r : it.value())
                candidates.push_back({m_rules[static_cast<size_t>(r)].namesRoute, m_rules[static_cast<size_t>(r)].fare});
        }
        if (!m_containsRules.empty()) {
            QSet<QString> passed;
            for (size_t k = from; k <= to; ++k) {
                const QString z = looseId(stops[static_cast<size_t>(trip[k].stop)].zone);
                if (!z.isEmpty())
                    passed.insert(z);
            }
            for (const ContainsRule& c : m_containsRules)
                if ((c.origin.isEmpty() || c.origin == zo) && (c.destination.isEmpty() || c.destination == zd) &&
                    c.zones == passed)
                    candidates.push_back({c.namesRoute, c.fare});
        }
        if (candidates.empty())
            return FareFound::Missing;
        const bool routeRules = std::any_of(candidates.begin(), candidates.end(), [](const auto& c) { return c.first; });
        std::optional<int> best;
        for (const auto& [namesRoute, f] : candidates) {
            if (namesRoute != routeRules)
                continue;
            const std::optional<int> price = checkedPrice(f);
            if (!price)
                return FareFound::Failed;
            best = best ? std::min(*best, *price) : *price;
        }
        yen = *best;
        return FareFound::Yes;
    }

    // Readings from translations.txt; a file in neither layout is set aside with a warning.
    bool readTranslations() {
        // Some exporters write every optional file, empty when they have nothing for it.
        if (!m_feed.has(TranslationsFile) || m_feed.files.at(TranslationsFile).trimmed().isEmpty() ||
            m_feed.files.at(TranslationsFile) == "\xEF\xBB\xBF")
            return true;
        Table t(m_feed, TranslationsFile);
        if (!t.open({}, error))
            return false;
        const int transId = t.column(QStringLiteral("trans_id")), lang = t.column(QStringLiteral("lang"));
        const int table = t.column(QStringLiteral("table_name")), field = t.column(QStringLiteral("field_name")),
                  language = t.column(QStringLiteral("language")), recordId = t.column(QStringLiteral("record_id")),
                  fieldValue = t.column(QStringLiteral("field_value"));
        const int translation = t.column(QStringLiteral("translation"));
        const bool jp = transId >= 0 && lang >= 0 && translation >= 0;
        const bool gtfs = table >= 0 && field >= 0 && language >= 0 && translation >= 0;
        if (!jp && !gtfs) {
            warnings << QStringLiteral("%1:1:1: 列が GTFS-JP の形（trans_id, lang, translation）でも GTFS の形"
                                       "（table_name, field_name, language, translation, …）でもないので、読みは使いません")
                            .arg(TranslationsFile);
            return true;
        }
        const auto keep = [](QHash<QString, Reading>& map, const QString& key, Reading r) {
            if (!key.isEmpty() && !map.contains(key))
                map.insert(key, std::move(r));
        };
        while (t.next(error)) {
            if (t.value(jp ? lang : language).compare(u"ja-Hrkt", Qt::CaseInsensitive) != 0)
                continue;
            Reading r{t.value(translation), t.where(translation)};
            if (jp) {
                keep(m_readingByText, t.value(transId), r);
                continue;
            }
            const QString tableName = t.value(table), fieldName = t.value(field);
            if (tableName == QLatin1String("stops") && fieldName == QLatin1String("stop_name")) {
                if (!t.value(recordId).isEmpty())
                    keep(m_readingByStopId, looseId(t.value(recordId)), r);
                else
                    keep(m_readingByStopName, t.value(fieldValue), r);
            } else if (tableName == QLatin1String("trips") && fieldName == QLatin1String("trip_headsign")) {
                if (!t.value(recordId).isEmpty())
                    keep(m_readingByTripId, looseId(t.value(recordId)), r);
                else
                    keep(m_readingByHeadsign, t.value(fieldValue), r);
            }
        }
        return error.isEmpty();
    }

    std::optional<Reading> stopReading(const Stop& s) const {
        for (const auto* found : {find(m_readingByStopId, looseId(s.id)), find(m_readingByStopName, s.name),
                                  find(m_readingByText, s.name)})
            if (found)
                return *found;
        return std::nullopt;
    }

    std::optional<Reading> headsignReading(const Trip& trip) const {
        for (const auto* found : {find(m_readingByTripId, looseId(trip.id)), find(m_readingByHeadsign, trip.headsign),
                                  find(m_readingByText, trip.headsign)})
            if (found)
                return *found;
        return std::nullopt;
    }

    // A reading for a text by the text alone (a headsign that is a stop's name).
    std::optional<Reading> textReading(const QString& text) const {
        for (const auto* found : {find(m_readingByHeadsign, text), find(m_readingByText, text),
                                  find(m_readingByStopName, text)})
            if (found)
                return *found;
        for (const Stop& s : stops)
            if (s.name == text)
                if (const auto* found = find(m_readingByStopId, looseId(s.id)))
                    return *found;
        return std::nullopt;
    }

    // The text in ruby notation when the reading can be one; else the text, with a
    // warning once for each reading set aside.
    QString withReading(const QString& text, const std::optional<Reading>& reading) {
        if (hasRubyMarks(text)) {
            if (!m_warnedTexts.contains(text)) {
                m_warnedTexts.insert(text);
                warnings << QStringLiteral("「%1」にルビの記号（｜《》）があります。読みは付けずにそのまま書きましたが、"
                                           "音声はルビとして読むかもしれません")
                                .arg(text);
            }
            return text;
        }
        if (!reading)
            return text;
        bool usable = false;
        const QString r = rubyReadingOf(reading->text, usable);
        if (!usable) {
            if (!m_warnedReadings.contains(reading->where)) {
                m_warnedReadings.insert(reading->where);
                warnings << QStringLiteral("%1: 「%2」の読み「%3」はかなだけではないので使いません")
                                .arg(reading->where, text, reading->text);
            }
            return text;
        }
        if (r == text)
            return text;
        return QStringLiteral("｜") + text + QStringLiteral("《") + r + QStringLiteral("》");
    }

private:
    bool fail(const QString& message) {
        error = message;
        return false;
    }

    static QString pairKey(const QString& origin, const QString& destination) {
        return origin + QChar(0x1F) + destination;
    }

    static const Reading* find(const QHash<QString, Reading>& map, const QString& key) {
        const auto it = map.constFind(key);
        return key.isEmpty() || it == map.constEnd() ? nullptr : &it.value();
    }

    std::optional<int> checkedPrice(int f) {
        FareAttribute& a = m_fares[static_cast<size_t>(f)];
        if (a.checked)
            return a.checked;
        if (!a.currency.isEmpty() && a.currency.compare(u"JPY", Qt::CaseInsensitive) != 0) {
            fail(QStringLiteral("%1: fare_id %2 の通貨 %3 は円（JPY）ではありません").arg(a.currencyPos, a.id, a.currency));
            return std::nullopt;
        }
        const std::optional<double> v = number(a.price);
        if (!v) {
            fail(QStringLiteral("%1: fare_id %2 の price「%3」は数ではありません").arg(a.pricePos, a.id, a.price));
            return std::nullopt;
        }
        if (*v != std::floor(*v)) {
            fail(QStringLiteral("%1: fare_id %2 の price %3 は円の整数ではありません").arg(a.pricePos, a.id, a.price));
            return std::nullopt;
        }
        if (*v < 0 || *v > MaxFare) {
            fail(QStringLiteral("%1: fare_id %2 の price %3 は 0～%4 円の外です（運賃表に書けません）")
                     .arg(a.pricePos, a.id, a.price)
                     .arg(MaxFare));
            return std::nullopt;
        }
        a.checked = static_cast<int>(*v);
        return a.checked;
    }

    const FeedFiles& m_feed;
    std::vector<FareAttribute> m_fares;
    IdIndex m_fareIds;
    std::vector<FareRule> m_rules;
    QHash<QString, std::vector<int>> m_rulesByPair;
    std::vector<ContainsRule> m_containsRules;
    QHash<QString, Reading> m_readingByText, m_readingByStopId, m_readingByStopName, m_readingByTripId,
        m_readingByHeadsign;
    QSet<QString> m_warnedReadings, m_warnedTexts;
};

QString routeLabel(const Importer& im, const Trip& trip) {
    if (trip.route < 0)
        return trip.routeId;
    const Route& r = im.routes[static_cast<size_t>(trip.route)];
    const QString name = !r.shortName.isEmpty() ? r.shortName : r.longName;
    return name.isEmpty() ? r.id : QStringLiteral("%1 %2").arg(r.id, name);
}

QString tripLabel(const Trip& t) {
    QStringList parts{QStringLiteral("停留所 %1").arg(t.stopCount)};
    parts << QStringLiteral("direction_id %1").arg(t.direction.isEmpty() ? QStringLiteral("-") : t.direction);
    parts << QStringLiteral("service_id %1").arg(t.serviceId);
    if (!t.headsign.isEmpty())
        parts << QStringLiteral("trip_headsign %1").arg(t.headsign);
    return parts.join(QStringLiteral("、"));
}

// The headsign without its "行き" and the reading without its "ゆき", since the greeting
// says "行きです" itself.
void dropBound(QString& headsign, std::optional<Reading>& reading) {
    for (const QString& bound : {QStringLiteral("行き"), QStringLiteral("行")}) {
        if (headsign.endsWith(bound) && headsign.size() > bound.size()) {
            headsign.chop(bound.size());
            if (reading)
                for (const QString& yuki : {QStringLiteral("ゆき"), QStringLiteral("いき"), QStringLiteral("ユキ"),
                                            QStringLiteral("イキ")})
                    if (reading->text.endsWith(yuki)) {
                        reading->text.chop(yuki.size());
                        break;
                    }
            return;
        }
    }
}

bool selectTrip(Importer& im, const GtfsChoice& choice, int& chosen, QString& how) {
    if (!choice.tripId.isEmpty()) {
        chosen = im.tripIds.find(choice.tripId);
        if (chosen < 0) {
            im.error = QStringLiteral("%1: trip_id %2 がありません").arg(TripsFile, choice.tripId);
            return false;
        }
        return true;
    }
    const int route = im.routeIds.find(choice.routeId);
    const QString routeKey = route >= 0 ? im.routes[static_cast<size_t>(route)].id : choice.routeId;
    std::vector<int> candidates;
    QStringList seen;
    for (size_t k = 0; k < im.trips.size(); ++k) {
        const Trip& t = im.trips[k];
        if (!(route >= 0 ? t.route == route : looseId(t.routeId) == looseId(choice.routeId)))
            continue;
        seen << QStringLiteral("%1 (%2)").arg(t.id, tripLabel(t));
        if (!choice.direction.isEmpty() && t.direction != choice.direction)
            continue;
        if (!choice.service.isEmpty() && looseId(t.serviceId) != looseId(choice.service))
            continue;
        candidates.push_back(static_cast<int>(k));
    }
    if (candidates.empty()) {
        if (seen.isEmpty())
            im.error = route < 0 ? QStringLiteral("%1: route_id %2 がありません").arg(RoutesFile, choice.routeId)
                                 : QStringLiteral("%1: route_id %2 の便がありません").arg(TripsFile, routeKey);
        else
            im.error = QStringLiteral("%1: route_id %2 に direction %3、service %4 の便がありません（便：%5）")
                           .arg(TripsFile, routeKey,
                                choice.direction.isEmpty() ? QStringLiteral("（指定なし）") : choice.direction,
                                choice.service.isEmpty() ? QStringLiteral("（指定なし）") : choice.service,
                                seen.join(QStringLiteral("; ")));
        return false;
    }
    // The most stops; among equals the first in trips.txt.
    chosen = *std::max_element(candidates.begin(), candidates.end(), [&](int a, int b) {
        return im.trips[static_cast<size_t>(a)].stopCount < im.trips[static_cast<size_t>(b)].stopCount;
    });
    how = QStringLiteral("、路線 %2 の %1 便のうち停留所がいちばん多い便").arg(candidates.size()).arg(routeKey);
    return true;
}

}  // namespace

QStringList gtfsFileNames() {
    return {StopsFile, RoutesFile, TripsFile, StopTimesFile, FareAttributesFile, FareRulesFile, TranslationsFile};
}

QString announcementLine(const QString& text, int stepFlag, int soundFlag) {
    QString field = text;
    if (field.contains(QLatin1Char(',')) || field.contains(QLatin1Char('"'))) {
        field.replace(QLatin1String("\""), QLatin1String("\"\""));
        field = QLatin1Char('"') + field + QLatin1Char('"');
    }
    return QStringLiteral("%1,%2,%3\r\n").arg(field).arg(stepFlag).arg(soundFlag);
}

QString listGtfsFeed(const FeedFiles& feed, QString& error) {
    Importer im(feed);
    if (!im.requireFiles({StopsFile, RoutesFile, TripsFile, StopTimesFile}) || !im.readRoutes() || !im.readTrips() ||
        !im.countStopTimes()) {
        error = im.error;
        return {};
    }
    QString out;
    const auto listTrips = [&](const auto& belongs) {
        for (const Trip& t : im.trips)
            if (belongs(t))
                out += QStringLiteral("  便 %1: %2\n").arg(t.id, tripLabel(t));
    };
    for (size_t r = 0; r < im.routes.size(); ++r) {
        const Route& route = im.routes[r];
        QStringList names;
        for (const QString& n : {route.shortName, route.longName})
            if (!n.isEmpty())
                names << n;
        out += QStringLiteral("路線 %1: %2\n").arg(route.id, names.join(QStringLiteral(" / ")));
        listTrips([&](const Trip& t) { return t.route == static_cast<int>(r); });
    }
    QStringList orphans;
    for (const Trip& t : im.trips)
        if (t.route < 0 && !orphans.contains(t.routeId))
            orphans << t.routeId;
    for (const QString& id : orphans) {
        out += QStringLiteral("路線 %1:（routes.txt にありません）\n").arg(id);
        listTrips([&](const Trip& t) { return t.route < 0 && t.routeId == id; });
    }
    return out;
}

GtfsImport importGtfsTrip(const FeedFiles& feed, const GtfsChoice& choice) {
    GtfsImport out;
    Importer im(feed);
    const auto failed = [&]() -> GtfsImport& {
        GtfsImport& f = out;
        f.error = im.error;
        f.warnings = im.warnings;
        return f;
    };
    QStringList needed{StopsFile, RoutesFile, TripsFile, StopTimesFile};
    const bool fares = feed.has(FareAttributesFile) || !choice.missingFareZero;
    if (fares)
        needed << FareAttributesFile << FareRulesFile;
    if (!im.requireFiles(needed) || !im.readStops() || !im.readRoutes() || !im.readTrips())
        return failed();
    if (choice.tripId.isEmpty() && !im.countStopTimes())
        return failed();
    int chosen = -1;
    QString how;
    if (!selectTrip(im, choice, chosen, how))
        return failed();
    const Trip& trip = im.trips[static_cast<size_t>(chosen)];
    std::vector<TripStop> path;
    if (!im.readTripStops(chosen, path))
        return failed();
    if (path.size() < 2) {
        im.error = QStringLiteral("%1: 便 %2 の停留所が %3 つしかありません（2 つ以上要ります）")
                       .arg(StopTimesFile, trip.id)
                       .arg(path.size());
        return failed();
    }
    if (path.size() > static_cast<size_t>(FareRowCount)) {
        im.error = QStringLiteral("%1: 便 %2 の停留所が %3 を超えます（運賃データは %3 停留所まで）")
                       .arg(StopTimesFile, trip.id)
                       .arg(FareRowCount);
        return failed();
    }
    if (fares && !im.readFares(trip.routeId))
        return failed();
    if (!im.readTranslations())
        return failed();

    // Tickets: one for each stop where passengers board, in travel order.
    const size_t n = path.size();
    std::vector<int> ticket(n, 0);
    int tickets = 0;
    for (size_t k = 0; k + 1 < n; ++k)
        if (path[k].pickup != 1)
            ticket[k] = ++tickets;
    if (tickets > MaxTickets) {
        im.error = QStringLiteral("%1: 便 %2 の整理券が %3 枚になります（運賃データは %4 枚まで）")
                       .arg(StopTimesFile, trip.id)
                       .arg(tickets)
                       .arg(MaxTickets);
        return failed();
    }
    if (tickets > PanelTickets) {
        // The layouts by caption and by the name zelmora-settings takes for tickets.layout.
        QStringList layouts;
        for (const TicketLayout layout : layoutsShowingAll(tickets))
            layouts << QStringLiteral("%1 (%2)").arg(ticketLayoutCaption(layout), ticketLayoutName(layout));
        im.warnings << QStringLiteral("整理券が %1 枚あります。%2 番より後の運賃も運賃データの列に書きましたが、"
                                      "標準の運賃表示に出るのは 1～%2 番です。全部を表示する枠の配置: %3")
                           .arg(tickets)
                           .arg(PanelTickets)
                           .arg(layouts.join(QStringLiteral("、")));
    }

    out.records.resize(n);
    QStringList missing;
    int missingCount = 0;
    int noAlighting = 0;
    for (size_t k = 0; k < n; ++k) {
        const Stop& stop = im.stops[static_cast<size_t>(path[k].stop)];
        FareRecordBytes& rec = out.records[k];
        if (stop.name.isEmpty()) {
            im.error = QStringLiteral("%1: stop_id %2 の停留所名が空です").arg(stop.namePos, stop.id);
            return failed();
        }
        if (stop.name.contains(QLatin1Char('\n')) || stop.name.contains(QLatin1Char('\r'))) {
            im.error = QStringLiteral("%1: stop_id %2 の停留所名に改行があります").arg(stop.namePos, stop.id);
            return failed();
        }
        const sjis::Encoded name = sjis::encode(stop.name);
        if (!name.ok) {
            im.error = QStringLiteral("%1: 停留所名「%2」の文字「%3」(U+%4) は Shift-JIS で表せません")
                           .arg(stop.namePos, stop.name, name.badChar,
                                QString::number(name.badChar.toUcs4().value(0), 16).toUpper().rightJustified(4, QLatin1Char('0')));
            return failed();
        }
        if (name.bytes.size() > 65535) {
            im.error = QStringLiteral("%1: 停留所名が長すぎます（%2 バイト、最大 65535 バイト）").arg(stop.namePos).arg(name.bytes.size());
            return failed();
        }
        rec.name = name.bytes;
        rec.ticket = static_cast<qint16>(ticket[k]);
        for (size_t j = 0; j < k; ++j) {
            if (!ticket[j])
                continue;
            int yen = 0;
            const Importer::FareFound found = fares ? im.fare(path, j, k, yen) : Importer::FareFound::Missing;
            if (found == Importer::FareFound::Failed)
                return failed();
            if (found == Importer::FareFound::Missing) {
                // Nobody can get off there: the operator need not have a fare for it.
                if (path[k].dropOff == 1) {
                    ++noAlighting;
                    continue;
                }
                const Stop& from = im.stops[static_cast<size_t>(path[j].stop)];
                const QString pair = QStringLiteral("「%1」（stop_id %2、zone_id %3）から「%4」（stop_id %5、zone_id %6）まで")
                                         .arg(from.name, from.id, from.zone.isEmpty() ? QStringLiteral("なし") : from.zone,
                                              stop.name, stop.id, stop.zone.isEmpty() ? QStringLiteral("なし") : stop.zone);
                if (!choice.missingFareZero) {
                    im.error = QStringLiteral("%1: 運賃がありません：%2、route_id %3 に合う規則がありません"
                                              "（--missing-fare-zero で 0 にして続けられます）")
                                   .arg(FareRulesFile, pair, trip.routeId);
                    return failed();
                }
                if (++missingCount <= 5)
                    missing << pair;
                continue;
            }
            rec.values[static_cast<size_t>(ticket[j] - 1)] = static_cast<qint16>(yen == 0 ? -1 : yen);
        }
    }
    if (missingCount > 0)
        im.warnings << QStringLiteral("運賃のない組 %1 つを 0（表示なし）にしました：%2%3")
                           .arg(missingCount)
                           .arg(missing.join(QStringLiteral("、")), missingCount > 5 ? QStringLiteral(" ほか") : QString());
    if (noAlighting > 0)
        im.warnings << QStringLiteral("降車できない停留所（drop_off_type 1）までの運賃がない組 %1 つは 0（表示なし）にしました")
                           .arg(noAlighting);

    // Announcements.
    QString headsign = trip.headsign;
    std::optional<Reading> headsignReading = im.headsignReading(trip);
    dropBound(headsign, headsignReading);
    if (!headsignReading)
        headsignReading = im.textReading(headsign);
    if (headsign.isEmpty() || !sjis::encode(headsign).ok || hasRubyMarks(headsign)) {
        if (!headsign.isEmpty())
            im.warnings << QStringLiteral("%1: 行先「%2」は Shift-JIS で表せないかルビの記号を含むので、終点の名前を使います")
                               .arg(trip.headsignPos, headsign);
        const Stop& last = im.stops[static_cast<size_t>(path.back().stop)];
        headsign = last.name;
        headsignReading = im.stopReading(last);
    }
    // 行き in ruby: the dictionary reads it イキ, bus announcements say ユキ.
    out.announcements << QStringLiteral("毎度ご乗車ありがとうございます。このバスは、%1｜行き《ゆき》です。")
                             .arg(im.withReading(headsign, headsignReading));
    for (size_t k = 1; k < n; ++k) {
        const Stop& stop = im.stops[static_cast<size_t>(path[k].stop)];
        out.announcements << QStringLiteral("次は、%1です。").arg(im.withReading(stop.name, im.stopReading(stop)));
    }
    QString tape;
    for (qsizetype k = 0; k < out.announcements.size(); ++k)
        tape += announcementLine(out.announcements.at(k), k == 0 ? 0 : 1, 0);
    const sjis::Encoded tapeBytes = sjis::encode(tape);
    if (!tapeBytes.ok) {
        im.error = QStringLiteral("放送の文の文字「%1」は Shift-JIS で表せません").arg(tapeBytes.badChar);
        return failed();
    }

    out.tripId = trip.id;
    out.fareFile = encodeFareFile(out.records);
    out.announcementFile = tapeBytes.bytes;
    out.warnings = im.warnings;
    out.summary = QStringLiteral("便 %1（路線 %2、%3）%4: 停留所 %5、整理券 %6 枚")
                      .arg(trip.id, routeLabel(im, trip), tripLabel(trip).section(QStringLiteral("、"), 1), how)
                      .arg(n)
                      .arg(tickets);
    return out;
}
