// SPDX-License-Identifier: GPL-3.0-or-later
#include "routefile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <toml++/toml.h>

#include <initializer_list>
#include <string_view>

#include "paths.h"
#include "text/sjis.h"
#include "tomltext.h"

// Turns a route with its stops and times into TOML text and back, and loads the route file that
// belongs to a fare file. Reading goes from loadRouteFile to readRouteFile, which screens and
// parses the bytes and hands the root table to readRoute, which calls readStop for each stop.
// Those readers report a problem by throwing Fault, and readRouteFile turns it into an error text.
// routeFileMismatch then compares the stops with the fare table, and a loaded route gets status
// Read only after both steps pass. Times are held as seconds and cross to hh:mm:ss text through
// parseRouteTime and routeTimeText.
bool RouteFile::hasTimes() const {
    // Without this exit, back() below would be called on an empty vector, which is undefined.
    if (stops.empty())
        return false;
    // The last stop is left out of the loop because an arrival alone is enough there.
    for (size_t i = 0; i + 1 < stops.size(); ++i)
        if (!stops[i].departure)
            return false;
    return stops.back().arrival || stops.back().departure;
}

// Takes one to three hour digits but exactly two for minutes and seconds: "8:00:30" gives 28830,
// "8:0:30" gives nothing. The hours have no other cap here; timeOf applies MaxRouteTime.
std::optional<int> parseRouteTime(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 3)
        return std::nullopt;
    int v[3];
    for (int i = 0; i < 3; ++i) {
        const QString& p = parts[i];
        if (p.size() < 1 || p.size() > (i == 0 ? 3 : 2) || (i > 0 && p.size() != 2))
            return std::nullopt;
        // The digits are checked by hand because toInt also accepts a sign, so "+5" would
        // otherwise pass as a two-character field.
        for (QChar c : p)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
        v[i] = p.toInt();
    }
    if (v[1] > 59 || v[2] > 59)
        return std::nullopt;
    // "25:10:00" gives 90000 + 600 = 90600. The largest input, 999:59:59, gives 3599999 and fits
    // an int.
    return v[0] * 3600 + v[1] * 60 + v[2];
}

// Hours are padded to two digits but not wrapped at 24, so 90600 becomes "25:10:00". Expects
// seconds of zero or more, since the remainder of a negative number is negative.
QString routeTimeText(int seconds) {
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

namespace {

// A TOML basic string: quotes, backslashes and control characters escaped.
QString quoted(const QString& t) {
    QString out = QStringLiteral("\"");
    for (QChar c : t) {
        if (c == QLatin1Char('"'))
            out += QStringLiteral("\\\"");
        else if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            out += QStringLiteral("\\t");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out + QLatin1Char('"');
}

// Leaving out an empty value loses nothing: text() returns an empty string for a missing key.
void line(QString& out, const char* key, const QString& value) {
    if (!value.isEmpty())
        out += QLatin1String(key) + QStringLiteral(" = ") + quoted(value) + QLatin1Char('\n');
}

// Tests whether a time is present, not its value, so midnight (0) is still written as "00:00:00".
void timeLine(QString& out, const char* key, const std::optional<int>& t) {
    if (t)
        out += QLatin1String(key) + QStringLiteral(" = \"") + routeTimeText(*t) + QStringLiteral("\"\n");
}

}  // namespace

QByteArray writeRouteFile(const RouteFile& route) {
    QString out;
    out += QStringLiteral("format = \"%1\"\nversion = %2\n").arg(QLatin1String(RouteFileFormat)).arg(RouteFileVersion);
    // These keys must come before the first [[stop]] header, because in TOML a key after a table
    // header belongs to that table.
    line(out, "route", route.route);
    line(out, "headsign", route.headsign);
    line(out, "headsign_en", route.headsignEn);
    line(out, "trip", route.trip);
    line(out, "service", route.service);
    for (const RouteStop& s : route.stops) {
        out += QStringLiteral("\n[[stop]]\n");
        // The name is written even when empty: a stop row always has one.
        out += QStringLiteral("name = ") + quoted(s.name) + QLatin1Char('\n');
        line(out, "reading", s.reading);
        line(out, "name_en", s.nameEn);
        line(out, "stop_id", s.stopId);
        timeLine(out, "arrival", s.arrival);
        timeLine(out, "departure", s.departure);
    }
    return out.toUtf8();
}

namespace {

// The first fault found; the read stops there.
struct Fault {
    int line;
    QString message;
};

// Being noreturn, it lets callers test a pointer or optional, call this, and then dereference
// without an else.
[[noreturn]] void fail(int line, const QString& message) { throw Fault{line, message}; }

int lineOf(const toml::node& n) { return static_cast<int>(n.source().begin.line); }

// Passes the length explicitly because a string_view need not end in a null character.
QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// A text of the file is at most this long: a stop name of a fare file is far shorter.
constexpr int MaxTextChars = 256;
// The parts of a dotted key on one line; the file's own keys have one.
constexpr int MaxKeyParts = 8;

// Refuses any key of the table that is not one of `keys`: a misspelt key would otherwise be
// silently ignored, and a later version's keys come with a new version number.
void onlyKeys(const toml::table& t, const QString& where, std::initializer_list<std::string_view> keys) {
    // toml++ keeps a table's keys sorted, so when several are unknown the alphabetically first is
    // named, not the topmost in the file.
    for (auto&& [key, value] : t) {
        bool known = false;
        for (std::string_view k : keys)
            known = known || key.str() == k;
        if (!known)
            fail(lineOf(value), QStringLiteral("不明なキー \"%1\"（%2）").arg(qs(key.str()), where));
    }
}

// A missing key and an empty text both give an empty string, so a caller that needs the key must
// look for it itself, as readStop does for name.
QString text(const toml::table& t, std::string_view key) {
    const toml::node* n = t.get(key);
    if (!n)
        return {};
    const toml::value<std::string>* v = n->as_string();
    if (!v)
        fail(lineOf(*n), QStringLiteral("\"%1\" は文字列 \"...\" で書きます").arg(qs(key)));
    const QString out = qs(v->get());
    // The size counts UTF-16 units, so a character outside the basic plane counts as two.
    if (out.size() > MaxTextChars)
        fail(lineOf(*n), QStringLiteral("\"%1\" が %2 文字を超えています").arg(qs(key)).arg(MaxTextChars));
    return out;
}

// An absent key gives nullopt, while a present but bad one throws. An unquoted 08:00:30 is a TOML
// time rather than a string, so it is refused too.
std::optional<int> timeOf(const toml::table& t, std::string_view key) {
    const toml::node* n = t.get(key);
    if (!n)
        return std::nullopt;
    const toml::value<std::string>* v = n->as_string();
    if (!v)
        fail(lineOf(*n), QStringLiteral("\"%1\" は時刻を文字列 \"hh:mm:ss\" で書きます").arg(qs(key)));
    const QString value = qs(v->get());
    const std::optional<int> seconds = parseRouteTime(value);
    // The value has not gone through text() and its length limit, so it is cut before being
    // quoted. Passing both texts to one arg call keeps a "%1" inside the value from being
    // replaced.
    if (!seconds)
        fail(lineOf(*n), QStringLiteral("\"%1\" の \"%2\" は時刻 hh:mm:ss ではありません").arg(qs(key), value.left(MaxTextChars)));
    // parseRouteTime lets larger hours through: "30:00:00" is 108000, one past the limit of
    // 107999.
    if (*seconds > MaxRouteTime)
        fail(lineOf(*n), QStringLiteral("\"%1\" の %2 は %3 より後です。深夜の便は 24:00:00 から %3 で書きます")
                             .arg(qs(key), value, routeTimeText(MaxRouteTime)));
    return seconds;
}

// The three reference parameters carry the latest time seen, its line and its key from stop to
// stop, so the caller must pass the same variables for each stop, in file order.
RouteStop readStop(const toml::table& t, int line, int number, std::optional<int>& last, int& lastLine,
                   QString& lastWhat) {
    const QString where = QStringLiteral("%1 番目の [[stop]]").arg(number);
    onlyKeys(t, where, {"name", "reading", "name_en", "stop_id", "arrival", "departure"});
    // Tests that the key is there, not that it has content, so the empty name writeRouteFile may
    // emit reads back. With no node to point at, the stop's own line is reported.
    if (!t.get("name"))
        fail(line, QStringLiteral("%1 に name がありません").arg(where));
    RouteStop s;
    s.name = text(t, "name");
    s.reading = text(t, "reading");
    s.nameEn = text(t, "name_en");
    s.stopId = text(t, "stop_id");
    s.arrival = timeOf(t, "arrival");
    s.departure = timeOf(t, "departure");
    // Times only go forward: this stop's arrival, then its departure, then the next stop's.
    for (const char* key : {"arrival", "departure"}) {
        const std::optional<int>& at = key[0] == 'a' ? s.arrival : s.departure;
        // A missing time leaves `last` alone, so the comparison spans gaps: a departure at
        // 08:00:00, a stop without times, then an arrival at 07:59:00 is refused.
        if (!at)
            continue;
        const int atLine = lineOf(*t.get(key));
        // Equal times pass, so a stop may arrive and depart in the same second.
        if (last && *at < *last)
            fail(atLine, QStringLiteral("%1 の %2 %3 が %4 行目の %5 %6 より前です")
                             .arg(where, QLatin1String(key), routeTimeText(*at))
                             .arg(lastLine)
                             .arg(lastWhat, routeTimeText(*last)));
        last = at;
        lastLine = atLine;
        lastWhat = QLatin1String(key);
    }
    return s;
}

RouteFile readRoute(const toml::table& root) {
    // What the file is comes first: another file's keys are no misspelling.
    const toml::node* format = root.get("format");
    if (!format || !format->as_string() || format->as_string()->get() != std::string_view(RouteFileFormat))
        fail(format ? lineOf(*format) : 1,
             QStringLiteral("経路ファイルではありません。ファイルの最初に format = \"%1\" と書きます").arg(QLatin1String(RouteFileFormat)));
    // The version is settled before onlyKeys runs, so a file of another version is reported as
    // such and not as having unknown keys.
    const toml::node* version = root.get("version");
    if (!version || !version->as_integer())
        fail(version ? lineOf(*version) : 1, QStringLiteral("ファイルに version = %1 がありません").arg(RouteFileVersion));
    if (version->as_integer()->get() != RouteFileVersion)
        fail(lineOf(*version), QStringLiteral("version = %1 のファイルです。このプログラムが読めるのは version = %2 です")
                                   .arg(version->as_integer()->get())
                                   .arg(RouteFileVersion));
    onlyKeys(root, QStringLiteral("ファイルの最上位"),
             {"format", "version", "route", "headsign", "headsign_en", "trip", "service", "stop"});
    RouteFile r;
    r.route = text(root, "route");
    r.headsign = text(root, "headsign");
    r.headsignEn = text(root, "headsign_en");
    r.trip = text(root, "trip");
    r.service = text(root, "service");
    const toml::node* stops = root.get("stop");
    if (!stops)
        fail(1, QStringLiteral("停留所の [[stop]] がありません"));
    const toml::array* a = stops->as_array();
    // Ensures that each element is a table, which the loop below relies on when it dereferences
    // as_table().
    if (!a || !a->is_array_of_tables())
        fail(lineOf(*stops), QStringLiteral("停留所は [[stop]] テーブルで書きます"));
    if (a->empty())
        fail(lineOf(*stops), QStringLiteral("停留所の [[stop]] がありません"));
    if (a->size() > static_cast<size_t>(FareRowCount))
        fail(lineOf(*stops), QStringLiteral("停留所が %1 を超えています").arg(FareRowCount));
    std::optional<int> last;
    int lastLine = 0;
    QString lastWhat;
    int number = 0;
    for (const toml::node& n : *a)
        r.stops.push_back(readStop(*n.as_table(), lineOf(n), ++number, last, lastLine, lastWhat));
    return r;
}

}  // namespace

// Gives either a route and no error, or an error and a blank route, never a partly filled one.
RouteFileRead readRouteFile(const QByteArray& bytes) {
    RouteFileRead r;
    if (bytes.size() > MaxRouteFileBytes) {
        r.error = QStringLiteral("%1 KiB を超えています").arg(MaxRouteFileBytes / 1024);
        return r;
    }
    if (bytes.isEmpty()) {
        r.error = QStringLiteral("ファイルが空です");
        return r;
    }
    QByteArray ascii;
    // A non-empty return is the reason for refusal. The parser is given the text placed in
    // `ascii`, not the original bytes.
    if (const QString refused = asciiToml(bytes, ascii, MaxKeyParts); !refused.isEmpty()) {
        r.error = refused;
        return r;
    }
    try {
        const toml::table root = toml::parse(std::string_view(ascii.constData(), static_cast<size_t>(ascii.size())));
        r.route = readRoute(root);
    } catch (const toml::parse_error& e) {
        r.error = QStringLiteral("%1 行目: TOML として読めません（%2）").arg(e.source().begin.line).arg(qs(e.description()));
    } catch (const Fault& f) {
        r.error = QStringLiteral("%1 行目: %2").arg(f.line).arg(f.message);
    }
    if (!r.ok())
        r.route = RouteFile{};
    return r;
}

QString routeFileMismatch(const RouteFile& route, const FareTable& table, int rows) {
    // Comparing the counts first also keeps the index in the loop below within the stops: fare
    // rows count from 1, the vector from 0.
    if (int(route.stops.size()) != rows)
        return QStringLiteral("停留所が %1 あり、運賃データの %2 行と数が違います").arg(route.stops.size()).arg(rows);
    for (int i = 1; i <= rows; ++i) {
        const QString& name = route.stops[size_t(i - 1)].name;
        const QString fare = table.stopName(i);
        // The fare file holds the name in Shift-JIS, look-alikes mapped (〜 as ～).
        if (name != fare && sjis::decode(sjis::encodeLossy(name)) != fare)
            return QStringLiteral("%1 番目の停留所「%2」が運賃データの %1 行目「%3」と違います").arg(i).arg(name, fare);
    }
    return {};
}

RouteFileLoad loadRouteFile(const QString& folder, const QString& number, const FareTable& table, int rows) {
    RouteFileLoad load;
    load.fileName = number + QStringLiteral(".route.toml");
    // The fare file's rule: the folder text (with "\\" separators) and the name.
    const QString path = toLocalPath(withFolderSeparator(folder) + load.fileName);
    const QFileInfo info(path);
    // A missing file is no error: the status stays None and the message empty.
    if (!info.exists())
        return load;
    // Set ahead of the checks so that each early return below reports a refusal; the status
    // becomes Read only at the end.
    load.status = RouteFileStatus::Refused;
    // A directory, a pipe or a device is no route file; a pipe would block the reader.
    if (!info.isFile()) {
        load.message = QStringLiteral("%1: 通常のファイルではありません").arg(load.fileName);
        return load;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        load.message = QStringLiteral("%1: ファイルを開けません（%2）").arg(load.fileName, f.errorString());
        return load;
    }
    // Reads one byte past the limit, so an oversized file arrives as 1048577 bytes and fails the
    // size check without being loaded whole.
    const RouteFileRead read = readRouteFile(f.read(MaxRouteFileBytes + 1));
    QString problem = read.error;
    // Compared only after a clean read; the blank route of a failed one would replace the real
    // error with a wrong stop count.
    if (problem.isEmpty())
        problem = routeFileMismatch(read.route, table, rows);
    if (!problem.isEmpty()) {
        load.message = QStringLiteral("%1: %2").arg(load.fileName, problem);
        return load;
    }
    load.status = RouteFileStatus::Read;
    load.route = read.route;
    return load;
}
