// SPDX-License-Identifier: GPL-3.0-or-later
#include "gtfsimport.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <utility>

#include "core/routefile.h"
#include "core/ticketlayout.h"
#include "csvreader.h"
#include "text/sjis.h"

namespace {

// Turns one trip of a GTFS feed into a fare file, an announcement file and a route file, and can
// also list the feed's trips. Importer holds what the passes over the feed collect: a pass streams
// one file through a Table and fills vectors and indexes that later passes look things up in. So
// the order matters: routes, trips, the trip's stop times, its stops, then fares. Ids from
// different files are matched exactly first and loosely second. The first error ends the work with
// a message in Importer::error, while lesser trouble is gathered in warnings.
const QString StopsFile = QStringLiteral("stops.txt");
const QString RoutesFile = QStringLiteral("routes.txt");
const QString TripsFile = QStringLiteral("trips.txt");
const QString StopTimesFile = QStringLiteral("stop_times.txt");
const QString FareAttributesFile = QStringLiteral("fare_attributes.txt");
const QString FareRulesFile = QStringLiteral("fare_rules.txt");
const QString TranslationsFile = QStringLiteral("translations.txt");
const QString FrequenciesFile = QStringLiteral("frequencies.txt");

constexpr int MaxTickets = FareValueColumns;  // one value column per ticket
constexpr int PanelTickets = StandardCells;   // the fare cells of the standard panel
// Fares are cast to qint16 when importGtfsTrip stores them in a record, and 32767 is the largest
// value that type holds. checkedPrice refuses anything above it, so the cast cannot wrap.
constexpr int MaxFare = 32767;

// A feed file read record by record as a stream, its columns looked up by header name (in
// any order, with any extra columns). Values are trimmed: hand-made feeds put blanks after
// commas. Only the current record is held, and blank records are passed over as nothing.
class Table {
public:
    // The feed and the tally are kept by reference and must outlive the table. open() is called
    // once, before next(): it adds to m_columns without clearing it, so opening again would report
    // the same headings as duplicates.
    Table(const FeedFiles& feed, const QString& name, FeedTally& tally) : m_feed(feed), m_name(name), m_tally(tally) {}

    // Opens the file and reads the header; false, with the error, when a required column is
    // missing. With skipBlank, blank records before the header are passed over and a file
    // of nothing else is empty() (not an error).
    bool open(const QStringList& required, QString& error, bool skipBlank = false) {
        m_source = m_feed.open(m_name, m_tally, error);
        if (!m_source)
            return false;
        CsvLimits limits;
        limits.fieldBytes = MaxFeedFieldBytes;
        limits.recordBytes = MaxRecordBytes;
        limits.fields = MaxFields;
        m_reader.emplace(*m_source, limits);
        bool read = m_reader->next(m_record);
        while (read && skipBlank && isWhitespace(m_record))
            read = m_reader->next(m_record);
        if (!read) {
            // Three endings are told apart. A reader failure gives its own message, a file of
            // blanks alone sets m_empty when skipBlank is on, and without skipBlank a missing
            // header is an error. Only the m_empty case returns true, and next() then returns
            // false at once.
            if (m_reader->failed())
                error = readerError();
            else if (skipBlank)
                m_empty = true;
            else
                error = QStringLiteral("%1:1:1: 空のファイルです（見出し行がありません）").arg(m_name);
            return skipBlank && m_empty;
        }
        for (qsizetype i = 0; i < m_record.size(); ++i) {
            // Names are trimmed and lowered, so a heading Stop_ID is found as stop_id. A nameless
            // heading gets no entry, yet it still counts in m_width, since the data rows carry a
            // field for it.
            const QString name = m_record.field(i).trimmed().toLower();
            if (name.isEmpty())
                continue;
            if (m_columns.contains(name)) {
                error = QStringLiteral("%1: 見出し %2 が 2 回あります").arg(where(static_cast<int>(i)), name);
                return false;
            }
            m_columns.insert(name, static_cast<int>(i));
        }
        m_width = static_cast<int>(m_record.size());
        for (const QString& r : required) {
            if (!m_columns.contains(r)) {
                error = QStringLiteral("%1:%2:1: 見出し行に列 %3 がありません（見出し：%4）")
                            .arg(m_name)
                            .arg(m_reader->position(m_record.start).line)
                            .arg(r, m_record.fields().join(QLatin1Char(',')));
                return false;
            }
        }
        return true;
    }

    bool empty() const { return m_empty; }
    // Gives -1 for a column the file lacks. value() and raw() accept -1 and return nothing, so
    // callers can read optional columns without a test of their own.
    int column(const QString& name) const { return m_columns.value(name, -1); }

    // The next record that is not blank; false at the end, or with the error set.
    bool next(QString& error) {
        // False means either the end or an error, so the reading loops in Importer look at the
        // error string afterwards. That string must be empty when the loop starts, or a normal end
        // would be taken for a failure.
        if (m_empty)
            return false;
        for (;;) {
            m_reader->skipEmptyLines();
            if (!m_reader->next(m_record))
                break;
            if (m_record.isBlank())
                continue;  // blank lines and spreadsheets' empty rows, trailing ones above all
            // Rows must be exactly as wide as the header. With 5 headings, a row of 4 fields is
            // refused at its end and a row of 6 at its sixth field, the first one too many.
            // Otherwise a lost or extra comma would put values under the wrong headings.
            if (m_record.size() < m_width) {
                error = QStringLiteral("%1:%2:%3: 項目が %4 個しかありません（見出しは %5 個）")
                            .arg(m_name)
                            .arg(m_reader->position(m_record.end).line)
                            .arg(m_reader->position(m_record.end).column)
                            .arg(m_record.size())
                            .arg(m_width);
                return false;
            }
            if (m_record.size() > m_width) {
                error = QStringLiteral("%1: 項目が見出し（%2 個）より多くあります").arg(where(m_width)).arg(m_width);
                return false;
            }
            return true;
        }
        if (m_reader->failed())
            error = readerError();
        return false;
    }

    QString value(int column) const {
        return column >= 0 && column < m_record.size() ? m_record.field(column).trimmed() : QString();
    }
    // The field as written, for quick comparisons; empty for a column the file lacks.
    QByteArrayView raw(int column) const {
        // This is a view into the current record, good only until the following next(). It is
        // neither trimmed nor decoded, and whoever needs it longer has to copy it, as tripOf does.
        return column >= 0 && column < m_record.size() ? m_record.bytes(column) : QByteArrayView();
    }

    // "stops.txt:12:5", the place of a field of the current record.
    QString where(int column) const {
        const CsvPosition p = place(column);
        return QStringLiteral("%1:%2:%3").arg(m_name).arg(p.line).arg(p.column);
    }
    CsvPosition place(int column) const {
        // A column of -1 falls back to the start of the record, so a message about an optional
        // column that the file lacks still points at the right line.
        return m_reader->position(column >= 0 && column < m_record.size() ? m_record.offset(column) : m_record.start);
    }

private:
    // Generous for any feed: GTFS files have a few dozen columns of short values.
    static constexpr qsizetype MaxRecordBytes = 1024 * 1024;
    static constexpr qsizetype MaxFields = 1024;

    static bool isWhitespace(const CsvRecord& r) { return r.size() == 1 && !r.quoted(0) && r.field(0).trimmed().isEmpty(); }

    QString readerError() const {
        if (m_reader->sourceFailed())
            return m_reader->error();
        const CsvPosition p = m_reader->errorPosition();
        return QStringLiteral("%1:%2:%3: %4").arg(m_name).arg(p.line).arg(p.column).arg(m_reader->error());
    }

    const FeedFiles& m_feed;
    QString m_name;
    FeedTally& m_tally;
    // Declared before m_reader, which is built on it: members are destroyed in reverse order, so
    // the reader goes first.
    std::unique_ptr<ByteSource> m_source;
    std::optional<CsvReader> m_reader;
    CsvRecord m_record;
    QHash<QString, int> m_columns;
    int m_width = 0;
    bool m_empty = false;
};

// An id as a spreadsheet may have rewritten it: full-width digits narrowed, and a number
// without its leading zeros or a ".0" (0012, 12 and 12.0 are one id).
QString looseId(const QString& id) {
    // ASCII, the common case, needs no normalisation.
    bool ascii = true;
    for (QChar c : id)
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    // Compatibility normalisation turns full-width forms into ASCII, so ０１２ becomes 012 here and
    // then takes the same path as a plain id.
    const QString t = ascii ? id.trimmed() : id.normalized(QString::NormalizationForm_KC).trimmed();
    qsizetype digits = 0;
    while (digits < t.size() && t[digits] >= QLatin1Char('0') && t[digits] <= QLatin1Char('9'))
        ++digits;
    // An id that does not begin with a digit, such as A01, is returned with its zeros. Only ids
    // that are numbers as a whole are loosened.
    if (digits == 0)
        return t;
    // Anything but zeros after a point keeps the id as it is: 1.5, 12-1 and "12." come back
    // unchanged, while 12.00 goes on and only its digits are kept.
    if (digits < t.size()) {
        // Only ".0", ".00" … may follow the digits.
        if (t[digits] != QLatin1Char('.') || digits + 1 == t.size())
            return t;
        for (qsizetype k = digits + 1; k < t.size(); ++k)
            if (t[k] != QLatin1Char('0'))
                return t;
    }
    qsizetype lead = 0;
    // The loop stops one short of the last digit, so 000 gives 0 and not an empty string. The work
    // is done on text, so an id too long for an integer type cannot overflow.
    while (lead + 1 < digits && t[lead] == QLatin1Char('0'))
        ++lead;
    return t.mid(lead, digits - lead);
}

// Ids of one file: exact first, else the one id that matches loosely.
class IdIndex {
public:
    // False when the id is already there.
    bool add(const QString& id, int index) {
        // After adding 01 and then 1, both are found by their exact text, but the loose form they
        // share holds -1, so a search for 1.0 finds neither. A third id of that kind leaves the -1
        // in place. Only an exact repeat makes add() return false.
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
        // An exact match wins even where the loose form is ambiguous. The result -1 covers both an
        // unknown id and an ambiguous one, so callers report the two alike.
        const auto it = m_exact.constFind(id);
        if (it != m_exact.constEnd())
            return it.value();
        return m_loose.value(looseId(id), -1);
    }

private:
    QHash<QString, int> m_exact;
    QHash<QString, int> m_loose;
};

// A full copy of one TripTable row, made by trip() when a single trip is worked with.
// importGtfsTrip replaces firstDeparture in its copy once the trip's times have been checked.
struct Trip {
    QString id, routeId, serviceId, direction, headsign;
    QString headsignPos;
    int route = -1;  // index in routes, -1 when routes.txt lacks it
    int stopCount = 0;
    std::optional<int> firstDeparture;  // of its first stop in travel order
};

// The trips of trips.txt, held compactly: a city's feed has tens of thousands, and the
// import keeps them all for the choice and the list. Texts are kept in one arena; the ids
// in an open-addressing table of indices, with the same exact-then-loose lookup as IdIndex.
class TripTable {
public:
    // The order here is the order of the texts in the arena and of the array given to add().
    // readTrips fills that array by position, so a change here has to be made there too.
    enum Text { Id, RouteId, ServiceId, Direction, Headsign, TextCount };

    size_t size() const { return m_rows.size(); }

    // False when the id is already there.
    bool add(const QString (&texts)[TextCount], int route, CsvPosition headsignAt) {
        if (exactFind(texts[Id]) >= 0)
            return false;
        Row row;
        row.at = static_cast<quint32>(m_arena.size());
        for (int k = 0; k < TextCount; ++k) {
            row.lengths[k] = static_cast<quint32>(texts[k].size());
            m_arena += texts[k];
        }
        row.route = route;
        row.headsignLine = headsignAt.line;
        row.headsignColumn = headsignAt.column;
        const int index = static_cast<int>(m_rows.size());
        // The row and its texts go in before insert(), because place() reads the id back through
        // text() to hash it.
        m_rows.push_back(row);
        insert(index);
        const QString loose = looseId(texts[Id]);
        // Only a loose form that differs from the id is stored, which keeps this map small. An id
        // that is its own loose form is found through exactFind, and find() brings the two
        // together.
        if (loose != texts[Id]) {
            const auto it = m_loose.find(loose);
            if (it == m_loose.end())
                m_loose.insert(loose, index);
            else
                it.value() = -1;
        }
        return true;
    }

    int find(const QString& id) const {
        const int exact = exactFind(id);
        if (exact >= 0)
            return exact;
        // A loose match: an id that is itself the loose form, or one id whose loose form it is.
        const QString loose = looseId(id);
        // With trips 01 and 1 in the table, a search for 1.0 has the loose form 1: exactFind gives
        // the second trip and m_loose the first, so the answer is -1. With 01 alone, exactFind
        // gives nothing and the map's index is returned.
        const int same = exactFind(loose);
        const auto it = m_loose.constFind(loose);
        if (it == m_loose.constEnd())
            return same;
        return same >= 0 ? -1 : it.value();
    }

    // The texts of a row lie one after another, so a start is found by adding the lengths before
    // it: with id T1 and route R10, the route begins at offset 2 and the service at 5. The view
    // points into m_arena and is good only until the next add(), which may move that buffer.
    QStringView text(size_t row, Text which) const {
        const Row& r = m_rows[row];
        quint32 at = r.at;
        for (int k = 0; k < which; ++k)
            at += r.lengths[k];
        return QStringView(m_arena).mid(at, r.lengths[which]);
    }
    int route(size_t row) const { return m_rows[row].route; }
    int stopCount(size_t row) const { return m_rows[row].stopCount; }

    // One stop time of the trip: its count, and its departure when it comes first.
    void countStop(size_t row, int sequence, const std::optional<int>& departure) {
        Row& r = m_rows[row];
        ++r.stopCount;
        // The comparison is strict, so of two stops with the same sequence the one read first
        // keeps its place. firstSequence starts at the largest value, so a stop that
        // countStopTimes passes with that value for an unreadable sequence is counted but does not
        // become the first.
        if (sequence < r.firstSequence) {
            r.firstSequence = sequence;
            r.firstDeparture = departure ? *departure : -1;
        }
    }
    // Whether a stop of this sequence comes before all counted so far.
    bool comesFirst(size_t row, int sequence) const { return sequence < m_rows[row].firstSequence; }
    void setFrequencyBased(size_t row) { m_rows[row].frequencyBased = true; }

    Trip trip(size_t row, const QString& file) const {
        const Row& r = m_rows[row];
        Trip t;
        t.id = text(row, Id).toString();
        t.routeId = text(row, RouteId).toString();
        t.serviceId = text(row, ServiceId).toString();
        t.direction = text(row, Direction).toString();
        t.headsign = text(row, Headsign).toString();
        t.headsignPos = QStringLiteral("%1:%2:%3").arg(file).arg(r.headsignLine).arg(r.headsignColumn);
        t.route = r.route;
        t.stopCount = r.stopCount;
        t.firstDeparture = firstDeparture(row);
        return t;
    }
    bool frequencyBased(size_t row) const { return m_rows[row].frequencyBased; }
    std::optional<int> firstDeparture(size_t row) const {
        const Row& r = m_rows[row];
        // The row of a trip listed in frequencies.txt keeps its departure, but it is withheld here
        // because it is only part of a pattern. In a row, -1 means that no usable first time was
        // found.
        return r.firstDeparture >= 0 && !r.frequencyBased ? std::optional<int>(r.firstDeparture) : std::nullopt;
    }

private:
    // One fixed-size record per trip: its texts are lengths into the shared arena, and -1 takes
    // the place of an optional, so a row needs no allocation of its own.
    struct Row {
        quint32 at = 0;
        quint32 lengths[TextCount] = {};
        qint32 route = -1;
        qint32 stopCount = 0;
        qint32 firstSequence = std::numeric_limits<qint32>::max();
        qint32 firstDeparture = -1;
        qint32 headsignLine = 0, headsignColumn = 0;
        bool frequencyBased = false;
    };

    int exactFind(QStringView id) const {
        if (m_slots.empty())
            return -1;
        // Linear probing. The slot count is a power of two, so the mask does the work of a modulo.
        // insert() keeps at least half of the slots free, which guarantees that the walk meets an
        // empty slot and ends.
        const size_t mask = m_slots.size() - 1;
        for (size_t s = qHash(id) & mask;; s = (s + 1) & mask) {
            const qint32 index = m_slots[s];
            if (index < 0)
                return -1;
            if (text(static_cast<size_t>(index), Id) == id)
                return index;
        }
    }

    void insert(int index) {
        // The row just added is already counted. 64 slots serve 32 trips; the 33rd makes 66 > 64
        // and doubles the table to 128. A slot depends on the mask, so the earlier rows are placed
        // afresh, and the newest is left to the place() call after the block.
        if ((m_rows.size()) * 2 > m_slots.size()) {
            // Grow and place every row again.
            m_slots.assign(std::max<size_t>(64, m_slots.size() * 2), -1);
            for (size_t k = 0; k + 1 < m_rows.size(); ++k)
                place(static_cast<int>(k));
        }
        place(index);
    }
    void place(int index) {
        // Takes the next free slot without comparing ids, so duplicates must be ruled out
        // beforehand, as add() does. The table must also have a free slot, which insert() sees to.
        const size_t mask = m_slots.size() - 1;
        size_t s = qHash(text(static_cast<size_t>(index), Id)) & mask;
        while (m_slots[s] >= 0)
            s = (s + 1) & mask;
        m_slots[s] = index;
    }

    std::vector<Row> m_rows;
    QString m_arena;
    std::vector<qint32> m_slots;
    QHash<QString, int> m_loose;  // ids whose loose form differs from themselves, -1 when two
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
    // The range is tested on the double, before the cast, since converting a double that does not
    // fit in an int is undefined behaviour in C++. So 10.0 gives 10, while 10.5 and values outside
    // lo to hi give nullopt.
    if (!v || *v != std::floor(*v) || *v < lo || *v > hi)
        return std::nullopt;
    return static_cast<int>(*v);
}

bool isKanaReadingChar(char32_t c) {
    // Hiragana, its voicing and iteration marks, katakana, the small katakana extensions and
    // half-width katakana. The long vowel mark ー (U+30FC) lies in the katakana range and passes;
    // kanji, digits and Latin letters do not.
    return (c >= 0x3041 && c <= 0x3096) || (c >= 0x3099 && c <= 0x309F) || (c >= 0x30A1 && c <= 0x30FF) ||
           (c >= 0x31F0 && c <= 0x31FF) || (c >= 0xFF66 && c <= 0xFF9F);
}

// A reading fit for ruby notation: kana only once blanks are taken out (the speech's rule).
QString rubyReadingOf(const QString& translation, bool& usable) {
    QString r = translation;
    r.remove(QLatin1Char(' ')).remove(QChar(0x3000)).remove(QLatin1Char('\t'));
    // A reading of blanks alone is empty by now and counts as unfit. Code points are tested, not
    // UTF-16 units, so a character outside the basic plane is judged as one. "ちゅうおう びょういん" comes
    // out as "ちゅうおうびょういん" and is usable.
    usable = !r.isEmpty();
    for (char32_t c : r.toUcs4())
        usable = usable && isKanaReadingChar(c);
    return r;
}

bool hasRubyMarks(const QString& text) {
    // The same marks that withReading writes around a text. A name that already holds one cannot
    // be wrapped without mixing its own marks with the added ones.
    return text.contains(u'｜') || text.contains(u'《') || text.contains(u'》');
}

struct Stop {
    QString id, name, zone;
    QString namePos;  // where stop_name stands, for messages
};

struct Route {
    QString id, shortName, longName;
};

// One row of stop_times.txt for the chosen trip. stop stays -1 until readStops has resolved
// stopId, and fare() uses it as an index without a test, so readStops has to succeed first.
struct TripStop {
    int sequence = 0;
    int stop = -1;      // in the importer's stops, once stops.txt is read
    QString stopId;     // as stop_times.txt writes it
    int pickup = 0, dropOff = 0;
    std::optional<int> arrival, departure;
    QString where;     // of its stop_id
    QString sequencePos;
};

struct Reading {
    QString text;
    QString where;
};

// The translations of one language that the trip can use, by what they name.
struct Translations {
    // Which maps are filled depends on the layout of translations.txt: the GTFS-JP form fills
    // byText alone, the GTFS form the other four. The lookups try all that fit, so they need not
    // know the layout. The keys of byStopId and byTripId are loose ids, the rest are texts as
    // written.
    QHash<QString, Reading> byText, byStopId, byStopName, byTripId, byHeadsign;
};

// What the trip can use from translations.txt: the rest is not kept.
struct WantedTranslations {
    // Must hold each text that will be looked up later, since readTranslations drops everything
    // else as it reads. texts serves stop names and headsigns alike and is compared exactly.
    QSet<QString> texts, stopIds, tripIds;  // ids loose
};

// The price stays as text until a fare is asked for, so a foreign currency or a malformed price in
// a fare this trip does not use does not stop the import.
struct FareAttribute {
    QString id, price, currency;
    QString pricePos, currencyPos;
    std::optional<int> checked;  // the price once checked
};

// A rule without contains_id. namesRoute is kept because a rule that names the trip's route goes
// before one for any route; rules of other routes are not stored at all.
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

// A stop_sequence: plain digits at once, anything else as a whole number.
std::optional<int> sequenceOf(QByteArrayView raw) {
    // Nine digits reach 999999999 at most, which fits in an int, so the loop cannot overflow.
    // Longer fields, and forms such as " 10" or "10.0", take the slower way below, which checks
    // the range; an empty field ends there as nullopt.
    if (!raw.isEmpty() && raw.size() <= 9) {
        int v = 0;
        bool digits = true;
        for (char c : raw) {
            if (c < '0' || c > '9') {
                digits = false;
                break;
            }
            v = v * 10 + (c - '0');
        }
        if (digits)
            return v;
    }
    return wholeNumber(QString::fromUtf8(raw).trimmed(), 0, std::numeric_limits<int>::max());
}

// An arrival_time or departure_time: nullopt when empty, bad set when it is no time.
std::optional<int> timeOf(QByteArrayView raw, bool& bad) {
    const QString text = QString::fromUtf8(raw).trimmed();
    // Empty and malformed both return nullopt, and only bad tells them apart: GTFS lets a stop go
    // without a time, while a malformed one is worth a warning.
    bad = false;
    if (text.isEmpty())
        return std::nullopt;
    const std::optional<int> t = parseRouteTime(text);
    bad = !t;
    return t;
}

// The read methods return false with error set and append to warnings without stopping. They are
// called in a fixed order, since later ones use the indexes of earlier ones. Links between the
// tables are indexes, not pointers, so they stay right while the vectors grow.
class Importer {
public:
    explicit Importer(const FeedFiles& feed) : m_feed(feed) {}

    QString error;
    QStringList warnings;
    std::vector<Stop> stops;
    // Loose zone ids from the whole of stops.txt, because readFares has to tell a zone that no
    // stop has from one that this trip merely does not touch.
    QSet<QString> stopZones;  // the zone ids of all stops in stops.txt  // those of the chosen trip
    std::vector<Route> routes;
    TripTable trips;
    IdIndex stopIds, routeIds;
    FeedTally tally;
    Translations readings, english;

    bool requireFiles(const QStringList& names) {
        for (const QString& n : names)
            if (!m_feed.has(n))
                return fail(QStringLiteral("%1: %2 がありません").arg(m_feed.source, n));
        return true;
    }

    // The stops that the trip's stop_id values name, and the trip's stops pointed at them.
    // Only those are kept: a city's stops.txt has thousands.
    bool readStops(std::vector<TripStop>& path) {
        QSet<QString> exact, loose;
        for (const TripStop& s : path) {
            exact.insert(s.stopId);
            loose.insert(looseId(s.stopId));
        }
        Table t(m_feed, StopsFile, tally);
        if (!t.open({QStringLiteral("stop_id"), QStringLiteral("stop_name")}, error))
            return false;
        const int id = t.column(QStringLiteral("stop_id")), name = t.column(QStringLiteral("stop_name")),
                  zone = t.column(QStringLiteral("zone_id"));
        while (t.next(error)) {
            const QString stopId = t.value(id);
            if (stopId.isEmpty())
                return fail(QStringLiteral("%1: stop_id が空です").arg(t.where(id)));
            stopZones.insert(looseId(t.value(zone)));  // of every stop, for the fare rules' check
            // An exact match spares the loose comparison. The loose set is needed as well, since
            // stop_times.txt may say 12 where stops.txt says 0012, and stopIds.find joins the two
            // further down. Only the stops kept are checked for repeated ids.
            if (!exact.contains(stopId) && !loose.contains(looseId(stopId)))
                continue;
            Stop s{stopId, t.value(name), t.value(zone), t.where(name)};
            if (!stopIds.add(s.id, static_cast<int>(stops.size())))
                return fail(QStringLiteral("%1: stop_id %2 が 2 回あります").arg(t.where(id), s.id));
            stops.push_back(std::move(s));
        }
        if (!error.isEmpty())
            return false;
        for (TripStop& s : path) {
            // If stops.txt has both 012 and 0012, a stop time naming 12 gets -1 here, and the
            // import stops instead of picking one of them.
            s.stop = stopIds.find(s.stopId);
            if (s.stop < 0)
                return fail(QStringLiteral("%1: stop_id %2 は stops.txt にありません").arg(s.where, s.stopId));
        }
        return true;
    }

    bool readRoutes() {
        Table t(m_feed, RoutesFile, tally);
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
        Table t(m_feed, TripsFile, tally);
        if (!t.open({QStringLiteral("route_id"), QStringLiteral("service_id"), QStringLiteral("trip_id")}, error))
            return false;
        const int route = t.column(QStringLiteral("route_id")), service = t.column(QStringLiteral("service_id")),
                  id = t.column(QStringLiteral("trip_id")), direction = t.column(QStringLiteral("direction_id")),
                  headsign = t.column(QStringLiteral("trip_headsign"));
        while (t.next(error)) {
            const QString texts[TripTable::TextCount] = {t.value(id), t.value(route), t.value(service), t.value(direction),
                                                         t.value(headsign)};
            // Needs readRoutes to have run, because the route index is looked up here, once per
            // trip. It stays -1 when routes.txt lacks the id. Such a trip is kept: the list shows
            // it apart, and selectTrip compares its route_id text.
            if (!trips.add(texts, routeIds.find(texts[TripTable::RouteId]), t.place(headsign)))
                return fail(QStringLiteral("%1: trip_id %2 が 2 回あります").arg(t.where(id), texts[TripTable::Id]));
        }
        return error.isEmpty();
    }

    // Trips run by frequencies.txt: their stop times are a pattern, not a timetable.
    bool readFrequencies() {
        if (!m_feed.has(FrequenciesFile))
            return true;
        Table t(m_feed, FrequenciesFile, tally);
        // Opened with skipBlank, so a frequencies.txt that is present but empty counts as having
        // no entries instead of failing for want of a header.
        if (!t.open({QStringLiteral("trip_id")}, error, true))
            return false;
        const int id = t.column(QStringLiteral("trip_id"));
        while (t.next(error)) {
            const int trip = tripOf(t, id);
            if (trip >= 0)
                trips.setFrequencyBased(static_cast<size_t>(trip));
        }
        return error.isEmpty();
    }

    // Stop counts and first departures of all trips (for --list and the choice by route).
    bool countStopTimes() {
        Table t(m_feed, StopTimesFile, tally);
        if (!t.open({QStringLiteral("trip_id"), QStringLiteral("stop_id"), QStringLiteral("stop_sequence")}, error))
            return false;
        const int id = t.column(QStringLiteral("trip_id")), sequence = t.column(QStringLiteral("stop_sequence")),
                  arrival = t.column(QStringLiteral("arrival_time")), departure = t.column(QStringLiteral("departure_time"));
        while (t.next(error)) {
            const int trip = tripOf(t, id);
            if (trip < 0)
                continue;
            // A sequence that is no number counts the stop only; the import refuses it if it
            // takes that trip.
            const int seq = sequenceOf(t.raw(sequence)).value_or(std::numeric_limits<int>::max());
            std::optional<int> when;
            // Times are parsed only for a stop that would become the first so far; in a file
            // written in travel order that is one row per trip. The departure is preferred, and
            // the arrival stands in when it is missing or malformed.
            if (trips.comesFirst(static_cast<size_t>(trip), seq)) {
                bool bad = false;
                when = timeOf(t.raw(departure), bad);
                if (!when)
                    when = timeOf(t.raw(arrival), bad);
            }
            trips.countStop(static_cast<size_t>(trip), seq, when);
        }
        return error.isEmpty();
    }

    // The stops of one trip in stop_sequence order (files need not list them in order), with
    // their times; the stops themselves come from readStops.
    bool readTripStops(int trip, std::vector<TripStop>& out) {
        Table t(m_feed, StopTimesFile, tally);
        if (!t.open({QStringLiteral("trip_id"), QStringLiteral("stop_id"), QStringLiteral("stop_sequence")}, error))
            return false;
        const int id = t.column(QStringLiteral("trip_id")), stop = t.column(QStringLiteral("stop_id")),
                  sequence = t.column(QStringLiteral("stop_sequence")), pickup = t.column(QStringLiteral("pickup_type")),
                  dropOff = t.column(QStringLiteral("drop_off_type")), arrival = t.column(QStringLiteral("arrival_time")),
                  departure = t.column(QStringLiteral("departure_time"));
        while (t.next(error)) {
            // Trips are compared by index, so a trip_id that matches only loosely counts here just
            // as it does in countStopTimes.
            if (tripOf(t, id) != trip)
                continue;
            TripStop s;
            s.where = t.where(stop);
            s.sequencePos = t.where(sequence);
            const std::optional<int> seq = sequenceOf(t.raw(sequence));
            if (!seq)
                return fail(QStringLiteral("%1: stop_sequence「%2」は 0 以上の整数ではありません")
                                .arg(t.where(sequence), t.value(sequence)));
            s.sequence = *seq;
            s.stopId = t.value(stop);
            for (auto [column, field] : {std::pair{pickup, &s.pickup}, std::pair{dropOff, &s.dropOff}}) {
                // An empty field, or a column the file lacks, leaves the default 0, which is
                // regular service in GTFS.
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
            for (auto [column, field] : {std::pair{arrival, &s.arrival}, std::pair{departure, &s.departure}}) {
                bool bad = false;
                *field = timeOf(t.raw(column), bad);
                // A malformed time does not end the import: the stop simply has none. Only the
                // first place is kept, along with the count, so importGtfsTrip can give one
                // warning for the whole trip.
                if (bad && m_badTime.isEmpty())
                    m_badTime = QStringLiteral("%1: %2「%3」")
                                    .arg(t.where(column),
                                         column == arrival ? QStringLiteral("arrival_time") : QStringLiteral("departure_time"),
                                         t.value(column));
                m_badTimes += bad ? 1 : 0;
            }
            out.push_back(std::move(s));
            // Checked after the push, so out can end one above the limit. That extra stop is what
            // lets importGtfsTrip see that the trip is too long, while a huge file does not fill
            // memory.
            if (out.size() > static_cast<size_t>(FareRowCount))
                break;  // too many already; the caller says so
        }
        if (!error.isEmpty())
            return false;
        std::stable_sort(out.begin(), out.end(), [](const TripStop& a, const TripStop& b) { return a.sequence < b.sequence; });
        // Once sorted, equal sequences stand side by side, so comparing neighbours finds any
        // repeat. The order of two such stops would be a guess, and tickets and fares depend on
        // it. The sort is stable, so the message names the later row in the file first.
        for (size_t k = 1; k < out.size(); ++k)
            if (out[k].sequence == out[k - 1].sequence)
                return fail(QStringLiteral("%1: stop_sequence %2 がこの便の中で 2 回あります（%3 にも）")
                                .arg(out[k].sequencePos)
                                .arg(out[k].sequence)
                                .arg(out[k - 1].sequencePos));
        return true;
    }

    // Times that are no times, found by readTripStops: their count and the first's place.
    int badTimes() const { return m_badTimes; }
    QString firstBadTime() const { return m_badTime; }

    // Fares that can apply to the route.
    bool readFares(const QString& routeId) {
        // Must follow readStops, whose stopZones the zone check uses. The fares are read before
        // the rules, as each rule kept is tied to its fare by index.
        Table attrs(m_feed, FareAttributesFile, tally);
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

        Table rules(m_feed, FareRulesFile, tally);
        if (!rules.open({QStringLiteral("fare_id")}, error))
            return false;
        const int fare = rules.column(QStringLiteral("fare_id")), route = rules.column(QStringLiteral("route_id")),
                  origin = rules.column(QStringLiteral("origin_id")),
                  destination = rules.column(QStringLiteral("destination_id")),
                  contains = rules.column(QStringLiteral("contains_id"));
        const QString tripRoute = looseId(routeId);
        QHash<QString, int> containsGroups;
        // Zones that no stop has: a rule naming one never applies, which is told.
        QStringList unknownZones;
        const auto checkZone = [&](int column) {
            const QString z = looseId(rules.value(column));
            if (!z.isEmpty() && !stopZones.contains(z))
                unknownZones << QStringLiteral("%1 の %2").arg(rules.where(column), rules.value(column));
        };
        while (rules.next(error)) {
            // Zones are checked before the rules of other routes are dropped, so the warning
            // covers the whole of fare_rules.txt and not this trip's part alone.
            for (int column : {origin, destination, contains})
                if (column >= 0)
                    checkZone(column);
            const QString ruleRoute = rules.value(route);
            if (!ruleRoute.isEmpty() && looseId(ruleRoute) != tripRoute)
                continue;  // another route's rule
            FareRule r;
            // Looked up only for rules that can apply to the trip. An unknown fare_id in another
            // route's rule has been passed over by now and is no error.
            r.fare = m_fareIds.find(rules.value(fare));
            if (r.fare < 0)
                return fail(QStringLiteral("%1: fare_id %2 は fare_attributes.txt にありません")
                                .arg(rules.where(fare), rules.value(fare)));
            r.namesRoute = !ruleRoute.isEmpty();
            r.origin = looseId(rules.value(origin));
            r.destination = looseId(rules.value(destination));
            const QString zone = looseId(rules.value(contains));
            if (zone.isEmpty()) {
                // Rules without contains_id are filed under their origin and destination, where an
                // empty part means any zone. fare() can then ask for the few keys that fit a pair
                // of stops instead of walking through all the rules.
                m_rulesByPair[pairKey(r.origin, r.destination)].push_back(static_cast<int>(m_rules.size()));
                m_rules.push_back(r);
                continue;
            }
            // In fare_rules.txt each row gives one contains_id, so a rule over three zones takes
            // three rows. Rows with the same fare, route flag, origin and destination are gathered
            // into one ContainsRule, whose set of zones is complete only when the file has been
            // read to its end.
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

    // Missing leaves error empty, because the caller may accept it and write 0. Failed means that
    // checkedPrice has set error and the import has to stop.
    enum class FareFound { Yes, Missing, Failed };

    // The fare from stop index `from` to `to` along the trip's stops.
    FareFound fare(const std::vector<TripStop>& trip, size_t from, size_t to, int& yen) {
        const QString zo = looseId(stops[static_cast<size_t>(trip[from].stop)].zone);
        const QString zd = looseId(stops[static_cast<size_t>(trip[to].stop)].zone);
        std::vector<std::pair<bool, int>> candidates;  // names the route, fare index
        QSet<QString> keys;
        // For zones A and B the keys are A to B, A to any, any to B and any to any. A stop without
        // a zone makes some of them equal, and the set merges those so that a rule is not taken
        // twice.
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
            // Both ends are included, and stops without a zone add nothing. A trip passing zones
            // 1, 2 and 3 matches a rule listing exactly 1, 2 and 3, but not one listing 1 and 2 or
            // one that also lists 4.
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
        // As soon as one rule names the trip's route, the general rules are set aside even if they
        // are cheaper. With a general fare of 200 and route fares of 240 and 210, the result is
        // 210: the lowest among the route's own.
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
        // best is set here: candidates is not empty, and routeRules is taken from the candidates
        // themselves, so at least one of them passed the filter above.
        yen = *best;
        return FareFound::Yes;
    }

    // Readings (ja-Hrkt) and English names (en) from translations.txt, those the trip can
    // use; a file in neither layout is set aside with a warning.
    bool readTranslations(const WantedTranslations& wanted) {
        if (!m_feed.has(TranslationsFile))
            return true;
        Table t(m_feed, TranslationsFile, tally);
        // Some exporters write every optional file, empty when they have nothing for it.
        if (!t.open({}, error, true))
            return false;
        if (t.empty())
            return true;
        const int transId = t.column(QStringLiteral("trans_id")), lang = t.column(QStringLiteral("lang"));
        const int table = t.column(QStringLiteral("table_name")), field = t.column(QStringLiteral("field_name")),
                  language = t.column(QStringLiteral("language")), recordId = t.column(QStringLiteral("record_id")),
                  fieldValue = t.column(QStringLiteral("field_value"));
        const int translation = t.column(QStringLiteral("translation"));
        // The layouts are told apart by their columns, and translation is needed in both. A file
        // with the columns of both is read as GTFS-JP, since jp is tested first from here on.
        const bool jp = transId >= 0 && lang >= 0 && translation >= 0;
        const bool gtfs = table >= 0 && field >= 0 && language >= 0 && translation >= 0;
        if (!jp && !gtfs) {
            warnings << QStringLiteral("%1:1:1: 列が GTFS-JP の形（trans_id, lang, translation）でも GTFS の形"
                                       "（table_name, field_name, language, translation, …）でもないので、読みは使いません")
                            .arg(TranslationsFile);
            return true;
        }
        // The first translation of a key stays and later ones are ignored. reading is passed as a
        // callable so that the text and its place are built only for a row that is kept, not for
        // every row of a large file.
        const auto keep = [](QHash<QString, Reading>& map, const QString& key, const QSet<QString>& wantedKeys,
                             const auto& reading) {
            if (!key.isEmpty() && wantedKeys.contains(key) && !map.contains(key))
                map.insert(key, reading());
        };
        while (t.next(error)) {
            const QString l = t.value(jp ? lang : language);
            Translations* into = nullptr;
            if (l.compare(u"ja-Hrkt", Qt::CaseInsensitive) == 0)
                into = &readings;
            else if (l.compare(u"en", Qt::CaseInsensitive) == 0)
                into = &english;
            else
                continue;
            const auto reading = [&] { return Reading{t.value(translation), t.where(translation)}; };
            if (jp) {
                keep(into->byText, t.value(transId), wanted.texts, reading);
                continue;
            }
            const QString tableName = t.value(table), fieldName = t.value(field);
            if (tableName == QLatin1String("stops") && fieldName == QLatin1String("stop_name")) {
                // A record_id names one record, while field_value covers whatever carries that
                // text, so the two go into separate maps. In a file without a record_id column
                // value() is empty, and the text is used.
                if (!t.value(recordId).isEmpty())
                    keep(into->byStopId, looseId(t.value(recordId)), wanted.stopIds, reading);
                else
                    keep(into->byStopName, t.value(fieldValue), wanted.texts, reading);
            } else if (tableName == QLatin1String("trips") && fieldName == QLatin1String("trip_headsign")) {
                if (!t.value(recordId).isEmpty())
                    keep(into->byTripId, looseId(t.value(recordId)), wanted.tripIds, reading);
                else
                    keep(into->byHeadsign, t.value(fieldValue), wanted.texts, reading);
            }
        }
        return error.isEmpty();
    }

    static std::optional<Reading> stopTranslation(const Translations& tr, const Stop& s) {
        // From the most specific to the least: the stop's own id, its name among stop names, then
        // the bare text of the GTFS-JP layout. The first hit is copied out.
        for (const auto* found : {find(tr.byStopId, looseId(s.id)), find(tr.byStopName, s.name), find(tr.byText, s.name)})
            if (found)
                return *found;
        return std::nullopt;
    }

    static std::optional<Reading> headsignTranslation(const Translations& tr, const Trip& trip) {
        for (const auto* found : {find(tr.byTripId, looseId(trip.id)), find(tr.byHeadsign, trip.headsign),
                                  find(tr.byText, trip.headsign)})
            if (found)
                return *found;
        return std::nullopt;
    }

    // A translation for a text by the text alone (a headsign that is a stop's name).
    std::optional<Reading> textTranslation(const Translations& tr, const QString& text) const {
        for (const auto* found : {find(tr.byHeadsign, text), find(tr.byText, text), find(tr.byStopName, text)})
            if (found)
                return *found;
        // The last resort is a stop of that name whose translation is filed under its id. stops
        // holds only the chosen trip's stops, so a headsign naming a place off the trip is not
        // found this way.
        for (const Stop& s : stops)
            if (s.name == text)
                if (const auto* found = find(tr.byStopId, looseId(s.id)))
                    return *found;
        return std::nullopt;
    }

    std::optional<Reading> stopReading(const Stop& s) const { return stopTranslation(readings, s); }
    std::optional<Reading> headsignReading(const Trip& trip) const { return headsignTranslation(readings, trip); }
    std::optional<Reading> textReading(const QString& text) const { return textTranslation(readings, text); }

    // The reading as the route file keeps it: kana only, blanks out; empty when unfit.
    static QString kanaReading(const std::optional<Reading>& reading) {
        // An unfit reading gives an empty string without a warning. Warnings about readings come
        // from withReading, which goes by the same rule.
        if (!reading)
            return {};
        bool usable = false;
        const QString r = rubyReadingOf(reading->text, usable);
        return usable ? r : QString();
    }

    // The text in ruby notation when the reading can be one; else the text, with a
    // warning once for each reading set aside.
    QString withReading(const QString& text, const std::optional<Reading>& reading) {
        // Comes before the reading is looked at, since a text with marks of its own is left alone
        // whether it has a reading or not. The set keeps the warning to one per text, as a name
        // may be both a stop and the headsign.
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
            // Keyed by the place in translations.txt, not by the text, so a reading shared by
            // several stops is reported once.
            if (!m_warnedReadings.contains(reading->where)) {
                m_warnedReadings.insert(reading->where);
                warnings << QStringLiteral("%1: 「%2」の読み「%3」はかなだけではないので使いません")
                                .arg(reading->where, text, reading->text);
            }
            return text;
        }
        // A name that is already all kana equals its reading and needs no ruby. Otherwise 中央病院
        // with ちゅうおうびょういん becomes ｜中央病院《ちゅうおうびょういん》.
        if (r == text)
            return text;
        return QStringLiteral("｜") + text + QStringLiteral("《") + r + QStringLiteral("》");
    }

private:
    bool fail(const QString& message) {
        error = message;
        return false;
    }

    // The trip of a record's trip_id; files list a trip's records together, so the lookup
    // is done once for each run of them.
    int tripOf(const Table& t, int column) {
        const QByteArrayView raw = t.raw(column);
        // The raw bytes are compared, so a repeated id costs no decoding. An unknown trip's -1 is
        // remembered too, hence the separate flag for having an answer at all. The answer stays
        // valid from one file to the next because no trips are added after readTrips.
        if (m_lastTripKnown && raw == QByteArrayView(m_lastTripRaw))
            return m_lastTrip;
        // A copy is needed, since the view points into a record that the table's next() replaces.
        m_lastTripRaw = raw.toByteArray();
        const QString id = QString::fromUtf8(raw).trimmed();
        // Files mostly list the trips in the order of trips.txt: the one after the last is
        // found without the hash table's scattered reads.
        const size_t hint = static_cast<size_t>(m_lastTrip + 1);
        // The hint counts only when the id is equal, and ids are unique, so it gives the same
        // answer as find() would. After an unknown trip, and at the start, m_lastTrip is -1 and
        // the hint is row 0.
        m_lastTrip = hint < trips.size() && trips.text(hint, TripTable::Id) == id ? static_cast<int>(hint) : trips.find(id);
        m_lastTripKnown = true;
        return m_lastTrip;
    }

    static QString pairKey(const QString& origin, const QString& destination) {
        // U+001F stands between the parts so that zones 1 and 23 do not give the same key as 12
        // and 3.
        return origin + QChar(0x1F) + destination;
    }

    static const Reading* find(const QHash<QString, Reading>& map, const QString& key) {
        const auto it = map.constFind(key);
        // An empty key finds nothing, so a stop without a name or a trip without a headsign cannot
        // pick up a translation by accident. The pointer leads into the map and is good only while
        // the map is unchanged; the callers copy what it points at.
        return key.isEmpty() || it == map.constEnd() ? nullptr : &it.value();
    }

    std::optional<int> checkedPrice(int f) {
        FareAttribute& a = m_fares[static_cast<size_t>(f)];
        // The same fare is asked for by many pairs of stops, so a price that passed is parsed only
        // once. A refused price is not stored, as it ends the import.
        if (a.checked)
            return a.checked;
        // Tested before the price, so 2.50 in another currency is reported for its currency and
        // not for its fraction. An empty currency_type is taken as yen, and case does not matter.
        if (!a.currency.isEmpty() && a.currency.compare(u"JPY", Qt::CaseInsensitive) != 0) {
            fail(QStringLiteral("%1: fare_id %2 の通貨 %3 は円（JPY）ではありません").arg(a.currencyPos, a.id, a.currency));
            return std::nullopt;
        }
        const std::optional<double> v = number(a.price);
        if (!v) {
            fail(QStringLiteral("%1: fare_id %2 の price「%3」は数ではありません").arg(a.pricePos, a.id, a.price));
            return std::nullopt;
        }
        // 210.00 passes and becomes 210, while 210.5 is refused and not rounded. After this and
        // the range test, the cast to int is exact.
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
    QSet<QString> m_warnedReadings, m_warnedTexts;
    QByteArray m_lastTripRaw;
    int m_lastTrip = -1;
    bool m_lastTripKnown = false;
    int m_badTimes = 0;
    QString m_badTime;
};

QString routeLabel(const Importer& im, const Trip& trip) {
    if (trip.route < 0)
        return trip.routeId;
    const Route& r = im.routes[static_cast<size_t>(trip.route)];
    // The id is kept in front, since that is what a user has to give to choose the route. A route
    // with neither name shows its id alone, and a trip whose route is not in routes.txt shows the
    // id it carries.
    const QString name = !r.shortName.isEmpty() ? r.shortName : r.longName;
    return name.isEmpty() ? r.id : QStringLiteral("%1 %2").arg(r.id, name);
}

// "停留所 7、出発 08:00:00、direction_id 0、service_id 平日、trip_headsign 中央病院"; appended
// piece by piece, since --list writes one for every trip of a city's feed.
void appendTripLabel(QString& out, int stopCount, const std::optional<int>& departure, QStringView direction,
                     QStringView service, QStringView headsign) {
    out += u"停留所 ";
    out += QString::number(stopCount);
    out += u"、出発 ";
    if (departure) {
        const int t = *departure;
        // Digits are worked out directly, because one label is written per trip. 91800 seconds
        // gives 2 and 5 for the hours, 3 and 0 for the minutes and 00 for the seconds: 25:30:00.
        // Hours past 24 are normal for trips that run after midnight. Two digits hold up to 99
        // hours, hence the other branch.
        const char text[] = {char('0' + t / 36000 % 10), char('0' + t / 3600 % 10), ':', char('0' + t / 600 % 6),
                             char('0' + t / 60 % 10),    ':',                      char('0' + t % 60 / 10),
                             char('0' + t % 10)};
        // Hours past 99 (a time the feed should not have) as routeTimeText writes them.
        out += t >= 100 * 3600 ? routeTimeText(t) : QString::fromLatin1(text, sizeof text);
    } else {
        out += u'-';
    }
    out += u"、direction_id ";
    if (direction.isEmpty())
        out += u'-';
    else
        out += direction;
    out += u"、service_id ";
    out += service;
    if (!headsign.isEmpty()) {
        out += u"、trip_headsign ";
        out += headsign;
    }
}

QString tripLabel(const Trip& t) {
    QString out;
    appendTripLabel(out, t.stopCount, t.firstDeparture, t.direction, t.serviceId, t.headsign);
    return out;
}

// The headsign without its "行き" and the reading without its "ゆき", since the greeting
// says "行きです" itself.
void dropBound(QString& headsign, std::optional<Reading>& reading) {
    for (const QString& bound : {QStringLiteral("行き"), QStringLiteral("行")}) {
        // The size test keeps a headsign that is nothing but 行き from becoming empty. The reading
        // is cut only when the headsign was: 中央病院行き with ちゅうおうびょういんゆき gives 中央病院 and ちゅうおうびょういん. A
        // reading without such an ending is left as it is.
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
    // A trip_id settles the choice alone: route, direction and service are not looked at, and how
    // stays empty, so the summary gives no reason for the choice.
    if (!choice.tripId.isEmpty()) {
        chosen = im.trips.find(choice.tripId);
        if (chosen < 0) {
            im.error = QStringLiteral("%1: trip_id %2 がありません").arg(TripsFile, choice.tripId);
            return false;
        }
        return true;
    }
    const int route = im.routeIds.find(choice.routeId);
    const QString routeKey = route >= 0 ? im.routes[static_cast<size_t>(route)].id : choice.routeId;
    const QString looseRoute = looseId(choice.routeId);
    std::vector<int> candidates;
    QStringList seen;
    for (size_t k = 0; k < im.trips.size(); ++k) {
        // Where routes.txt has the route, indexes are compared. Otherwise trips may still carry
        // that route_id, and they are matched by its loose text.
        if (!(route >= 0 ? im.trips.route(k) == route
                         : looseId(im.trips.text(k, TripTable::RouteId).toString()) == looseRoute))
            continue;
        const Trip t = im.trips.trip(k, TripsFile);
        // Collected before the direction and service filters, so that if nothing passes them, the
        // message can list the trips the route does have.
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
        return im.trips.stopCount(static_cast<size_t>(a)) < im.trips.stopCount(static_cast<size_t>(b));
    });
    // The arguments fill the lowest number first: the count goes to %1 and the route to %2,
    // although %2 stands first in the text.
    how = QStringLiteral("、路線 %2 の %1 便のうち停留所がいちばん多い便").arg(candidates.size()).arg(routeKey);
    return true;
}

// Whether the times run forward along the trip: each stop's departure not before its
// arrival, each arrival not before the departure before it.
bool timesRunForward(const std::vector<TripStop>& path) {
    std::optional<int> last;
    for (const TripStop& s : path)
        for (const std::optional<int>& t : {s.arrival, s.departure}) {
            if (!t)
                continue;
            if (last && *t < *last)
                return false;
            last = t;
        }
    return true;
}

}  // namespace

QStringList gtfsFileNames() {
    return {StopsFile,     RoutesFile,       TripsFile,      StopTimesFile, FareAttributesFile,
            FareRulesFile, TranslationsFile, FrequenciesFile};
}

QString announcementLine(const QString& text, int stepFlag, int soundFlag) {
    QString field = text;
    // CSV quoting for a text that holds a comma or a quote: A,B is written as "A,B" in quotes, and
    // a quote inside is doubled. Other texts are written bare.
    if (field.contains(QLatin1Char(',')) || field.contains(QLatin1Char('"'))) {
        field.replace(QLatin1String("\""), QLatin1String("\"\""));
        field = QLatin1Char('"') + field + QLatin1Char('"');
    }
    return QStringLiteral("%1,%2,%3\r\n").arg(field).arg(stepFlag).arg(soundFlag);
}

QString listGtfsFeed(const FeedFiles& feed, QString& error) {
    QString out;
    // Collects the pieces of the streaming version. That version sets error only on failure, so
    // error must be empty on entry, or a good list would be thrown away here.
    listGtfsFeed(feed, [&](const QString& text) { out += text; }, error);
    return error.isEmpty() ? out : QString();
}

bool listGtfsFeed(const FeedFiles& feed, const std::function<void(const QString&)>& write, QString& error) {
    Importer im(feed);
    // Routes come before trips, and trips before the two files that refer to them. Everything is
    // read before the first write, so a feed that fails produces no partial list.
    if (!im.requireFiles({StopsFile, RoutesFile, TripsFile, StopTimesFile}) || !im.readRoutes() || !im.readTrips() ||
        !im.readFrequencies() || !im.countStopTimes()) {
        error = im.error;
        return false;
    }
    // The trips of each route, in trips.txt's order; those of routes that routes.txt lacks
    // by their route_id, in the order the ids first come.
    std::vector<std::vector<size_t>> byRoute(im.routes.size());
    QHash<QString, size_t> orphanIndex;
    std::vector<std::pair<QString, std::vector<size_t>>> orphans;
    for (size_t k = 0; k < im.trips.size(); ++k) {
        const int r = im.trips.route(k);
        if (r >= 0) {
            byRoute[static_cast<size_t>(r)].push_back(k);
            continue;
        }
        const QString id = im.trips.text(k, TripTable::RouteId).toString();
        const auto it = orphanIndex.constFind(id);
        if (it == orphanIndex.constEnd()) {
            // The place in orphans is remembered by route_id, so that trips of an unlisted route
            // are grouped even when they are scattered through trips.txt. The ids are compared
            // exactly here.
            orphanIndex.insert(id, orphans.size());
            orphans.push_back({id, {k}});
        } else {
            orphans[it.value()].second.push_back(k);
        }
    }
    // Written a route at a time: a city's list is megabytes.
    QString out;
    const auto listTrips = [&](const std::vector<size_t>& rows) {
        for (size_t k : rows) {
            // Tested before each trip is added, so a piece handed to write() may run somewhat over
            // 64 Ki characters, but a trip's line is not split between two pieces.
            if (out.size() > 64 * 1024) {
                write(out);
                out.clear();
            }
            out += u"  便 ";
            out += im.trips.text(k, TripTable::Id);
            out += u": ";
            appendTripLabel(out, im.trips.stopCount(k), im.trips.firstDeparture(k), im.trips.text(k, TripTable::Direction),
                            im.trips.text(k, TripTable::ServiceId), im.trips.text(k, TripTable::Headsign));
            out += u'\n';
        }
    };
    for (size_t r = 0; r < im.routes.size(); ++r) {
        const Route& route = im.routes[r];
        QStringList names;
        for (const QString& n : {route.shortName, route.longName})
            if (!n.isEmpty())
                names << n;
        out += QStringLiteral("路線 %1: %2\n").arg(route.id, names.join(QStringLiteral(" / ")));
        listTrips(byRoute[r]);
    }
    for (const auto& [id, rows] : orphans) {
        out += QStringLiteral("路線 %1:（routes.txt にありません）\n").arg(id);
        listTrips(rows);
    }
    write(out);
    return true;
}

GtfsImport importGtfsTrip(const FeedFiles& feed, const GtfsChoice& choice) {
    GtfsImport out;
    Importer im(feed);
    // im.error has to be set before this is called. The result also carries whatever out holds by
    // then, so a caller has to look at error before using the rest.
    const auto failed = [&]() -> GtfsImport& {
        GtfsImport& f = out;
        f.error = im.error;
        f.warnings = im.warnings;
        return f;
    };
    QStringList needed{StopsFile, RoutesFile, TripsFile, StopTimesFile};
    // Fare files are optional only if the caller accepts missing fares as 0 and the feed has no
    // fare_attributes.txt. If that file is there, fare_rules.txt is required as well.
    const bool fares = feed.has(FareAttributesFile) || !choice.missingFareZero;
    if (fares)
        needed << FareAttributesFile << FareRulesFile;
    if (!im.requireFiles(needed) || !im.readRoutes() || !im.readTrips())
        return failed();
    // A pass over the whole of stop_times.txt, needed only to find the trip with the most stops.
    // With a trip_id given it is skipped, and the trip's stopCount stays 0.
    if (choice.tripId.isEmpty() && !im.countStopTimes())
        return failed();
    int chosen = -1;
    QString how;
    if (!selectTrip(im, choice, chosen, how))
        return failed();
    Trip trip = im.trips.trip(static_cast<size_t>(chosen), TripsFile);
    std::vector<TripStop> path;
    // Stop times first: they say which stops readStops has to keep. Their number is judged only
    // after both calls, so a stop_id that stops.txt lacks is reported before a wrong length.
    if (!im.readTripStops(chosen, path) || !im.readStops(path))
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
    if (!im.readFrequencies())
        return failed();
    if (fares && !im.readFares(trip.routeId))
        return failed();
    WantedTranslations wanted;
    for (const TripStop& s : path) {
        const Stop& stop = im.stops[static_cast<size_t>(s.stop)];
        wanted.texts.insert(stop.name);
        wanted.stopIds.insert(looseId(stop.id));
    }
    wanted.tripIds.insert(looseId(trip.id));
    {
        // The headsign is looked up both whole and without its 行き, so both texts must be among the
        // wanted ones, or readTranslations would drop the translation of the shorter one.
        QString bare = trip.headsign;
        std::optional<Reading> none;
        dropBound(bare, none);
        wanted.texts << trip.headsign << bare;
    }
    if (!im.readTranslations(wanted))
        return failed();

    // Times: as the feed gives them, none for a trip run by frequencies.txt, none when they
    // cannot be a timetable.
    const bool frequencyBased = im.trips.frequencyBased(static_cast<size_t>(chosen));
    bool timed = !frequencyBased;
    // Malformed times are reported even for a trip whose times are left out altogether. Alone they
    // do not clear timed: the other stops keep their times.
    if (im.badTimes() > 0)
        im.warnings << QStringLiteral("%1は時刻（HH:MM:SS）ではないので経路ファイルに書きません（この便で %2 つ）")
                           .arg(im.firstBadTime())
                           .arg(im.badTimes());
    // One step back does not show which of the two times is wrong, so the whole trip loses its
    // times and not just one stop.
    if (timed && !timesRunForward(path)) {
        im.warnings << QStringLiteral("%1: 便 %2 の時刻が途中で前に戻るので、経路ファイルに時刻を書きません")
                           .arg(StopTimesFile, trip.id);
        timed = false;
    }
    if (timed && std::any_of(path.begin(), path.end(), [](const TripStop& s) {
            return s.arrival.value_or(0) > MaxRouteTime || s.departure.value_or(0) > MaxRouteTime;
        })) {
        im.warnings << QStringLiteral("%1: 便 %2 に %3 より後の時刻があるので、経路ファイルに時刻を書きません")
                           .arg(StopTimesFile, trip.id, routeTimeText(MaxRouteTime));
        timed = false;
    }
    // Clearing the stops here is enough for all that follows: the route file and the first
    // departure in the summary both take their times from path.
    if (!timed)
        for (TripStop& s : path)
            s.arrival = s.departure = std::nullopt;
    trip.firstDeparture = path.front().departure ? path.front().departure : path.front().arrival;

    // Tickets: one for each stop where passengers board, in travel order.
    const size_t n = path.size();
    // 0 means that no ticket is given. The last stop gets none, as nobody can ride on from it, and
    // neither does a stop with pickup_type 1. For four stops with no boarding at the second, the
    // tickets are 1, 0, 2, 0.
    std::vector<int> ticket(n, 0);
    int tickets = 0;
    for (size_t k = 0; k + 1 < n; ++k)
        if (path[k].pickup != 1)
            ticket[k] = ++tickets;
    // The tickets become column indexes into a record's values below, so this limit has to be
    // enforced before the fares are filled in.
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
            // The character is turned into a code point and padded to four digits, so one that
            // takes two UTF-16 units is shown by its single number.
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
        // A record holds the fares for getting off at stop k, one column for each ticket handed
        // out before it. With tickets 1, 0, 2, 0, the fourth stop fills columns 0 and 1, from the
        // first and the third stop; the third stop fills column 0 alone.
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
                // The names, stop ids and zones of both ends go into the message, since a missing
                // rule usually has to be traced through the zones. When 0 is accepted, the count
                // covers all such pairs but only the first five are listed.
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
            // 0 in a record means no fare, so a rule that really asks 0 yen is written as -1 to
            // stay distinct. Ticket numbers start at 1 and columns at 0, hence the subtraction.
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
    bool headsignIsLastStop = false;
    std::optional<Reading> headsignReading = im.headsignReading(trip);
    dropBound(headsign, headsignReading);
    // Once 行き is gone, the headsign may be the plain name of a stop or have a translation of its
    // own, so the shortened text is tried if the trip's headsign has no reading.
    if (!headsignReading)
        headsignReading = im.textReading(headsign);
    if (headsign.isEmpty() || !sjis::encode(headsign).ok || hasRubyMarks(headsign)) {
        if (!headsign.isEmpty())
            im.warnings << QStringLiteral("%1: 行先「%2」は Shift-JIS で表せないかルビの記号を含むので、終点の名前を使います")
                               .arg(trip.headsignPos, headsign);
        // Name and reading are replaced together, so the last stop is not spoken with the rejected
        // headsign's reading. The flag makes the English name below come from the same stop.
        const Stop& last = im.stops[static_cast<size_t>(path.back().stop)];
        headsign = last.name;
        headsignReading = im.stopReading(last);
        headsignIsLastStop = true;
    }
    // 行き in ruby: the dictionary reads it イキ, bus announcements say ユキ.
    out.announcements << QStringLiteral("毎度ご乗車ありがとうございます。このバスは、%1｜行き《ゆき》です。")
                             .arg(im.withReading(headsign, headsignReading));
    // The first stop is where the ride begins and is not announced as the next one. So n stops
    // give n lines: the greeting and one for each later stop.
    for (size_t k = 1; k < n; ++k) {
        const Stop& stop = im.stops[static_cast<size_t>(path[k].stop)];
        out.announcements << QStringLiteral("次は、%1です。").arg(im.withReading(stop.name, im.stopReading(stop)));
    }
    QString tape;
    for (qsizetype k = 0; k < out.announcements.size(); ++k)
        tape += announcementLine(out.announcements.at(k), k == 0 ? 0 : 1, 0);
    // The stop names passed this check one by one, but the readings did not. The kana test lets
    // through characters such as the small katakana extensions, which Shift-JIS need not have.
    const sjis::Encoded tapeBytes = sjis::encode(tape);
    if (!tapeBytes.ok) {
        im.error = QStringLiteral("放送の文の文字「%1」は Shift-JIS で表せません").arg(tapeBytes.badChar);
        return failed();
    }

    // The route file: what the fare and announcement files have no place for.
    RouteFile& route = out.route;
    if (trip.route >= 0) {
        const Route& r = im.routes[static_cast<size_t>(trip.route)];
        route.route = r.shortName.isEmpty() ? r.id : r.shortName;
    } else {
        route.route = trip.routeId;
    }
    route.headsign = headsign;
    const Stop& lastStop = im.stops[static_cast<size_t>(path.back().stop)];
    std::optional<Reading> headsignEn = headsignIsLastStop ? Importer::stopTranslation(im.english, lastStop)
                                            : Importer::headsignTranslation(im.english, trip);
    // If the trip or the last stop has no English of its own, the text in use is looked up by
    // itself, which finds a headsign that is the name of one of the trip's stops.
    if (!headsignEn)
        headsignEn = im.textTranslation(im.english, headsign);
    if (headsignEn)
        route.headsignEn = headsignEn->text;
    route.trip = trip.id;
    route.service = trip.serviceId;
    for (size_t k = 0; k < n; ++k) {
        const Stop& stop = im.stops[static_cast<size_t>(path[k].stop)];
        RouteStop rs;
        rs.name = sjis::decode(out.records[k].name);  // exactly as the fare file holds it
        rs.reading = Importer::kanaReading(im.stopReading(stop));
        if (const std::optional<Reading> en = Importer::stopTranslation(im.english, stop))
            rs.nameEn = en->text;
        rs.stopId = stop.id;
        rs.arrival = path[k].arrival;
        rs.departure = path[k].departure;
        route.stops.push_back(std::move(rs));
    }
    out.routeFile = writeRouteFile(route);
    if (out.routeFile.size() > MaxRouteFileBytes) {
        im.error = QStringLiteral("経路ファイルが %1 バイトになり、上限の %2 バイトを超えます（停留所名が長すぎます）")
                       .arg(out.routeFile.size())
                       .arg(MaxRouteFileBytes);
        // The oversized file is emptied, so the failed result does not carry one.
        out.routeFile.clear();
        return failed();
    }
    // The program reads it as written; what it would refuse (a text past its length) is
    // said now, and the route then runs by hand.
    const RouteFileRead back = readRouteFile(out.routeFile);
    if (!back.ok())
        im.warnings << QStringLiteral("経路ファイルはプログラムで読めません（%1）。運賃データと放送は使えますが、運行は手動になります")
                           .arg(back.error);

    out.tripId = trip.id;
    out.fareFile = encodeFareFile(out.records);
    out.announcementFile = tapeBytes.bytes;
    out.warnings = im.warnings;
    // section() drops the label's first part, the stop count, which would be 0 for a trip chosen
    // by trip_id. The real count is put in as %5 from the path.
    out.summary = QStringLiteral("便 %1（路線 %2、%3）%4: 停留所 %5、整理券 %6 枚")
                      .arg(trip.id, routeLabel(im, trip), tripLabel(trip).section(QStringLiteral("、"), 1), how)
                      .arg(n)
                      .arg(tickets);
    return out;
}
