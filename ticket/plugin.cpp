// SPDX-License-Identifier: GPL-3.0-or-later
#include "plugin.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <toml++/toml.h>

#include "core/tomltext.h"

#include <initializer_list>
#include <string_view>

namespace {

// Turns the bytes of a hand-written TOML plugin into a TicketPlugin, or into an error text that
// names the line where one is known. parsePlugin is the entry: it has the bytes vetted, parses the
// TOML and hands the root to readPlugin, which wraps the tables it finds in Table objects that
// reject unknown keys and check types and ranges. A failed check calls fail, whose exception ends
// the whole read and is turned back into text in parsePlugin, so the readers return only values
// that passed. The [info] table is read before companies and items because both are checked
// against it. readPluginBytes stands apart and only fetches the bytes from disk.
constexpr std::string_view kFormatName = "zelmora-ticket";
constexpr int kMaxTextChars = 256;
constexpr int kMaxRemarksChars = 4000;
constexpr int kMaxCompanyChars = 40;
constexpr int kMaxFaceChars = 64;
// With MaxPictureSide at 2000 this allows -2000..4000, so an item may begin or end outside the
// picture and still be accepted here.
constexpr int kMinCoord = -MaxPictureSide, kMaxCoord = 2 * MaxPictureSide;

// The first fault found; the parse stops there.
struct Fault {
    int line;
    QString message;
};

// Being noreturn, it lets readers such as choice and weightOf end in a call to it without a return
// value. Only parsePlugin catches Fault, so a reader called from elsewhere would let it escape.
[[noreturn]] void fail(int line, const QString& message) { throw Fault{line, message}; }

int lineOf(const toml::node& n) { return static_cast<int>(n.source().begin.line); }

// Gives 0..15, or -1 for a character that is no ASCII hex digit; parseColor relies on the negative
// value to stop.
int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// A string_view need not end in a zero byte, so the length is passed along instead of being
// searched for.
QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// A TOML table with the keys it may hold: any other key is a fault (a misspelt key would
// otherwise be silently ignored).
class Table {
public:
    // Keeps a reference to the table, so the parsed tree must outlive this object. `line` is where
    // a missing key is reported, and `where` is the table's name in messages; the check below
    // reads m_where because `where` has already been moved from.
    Table(const toml::table& t, int line, QString where, std::initializer_list<std::string_view> keys)
        : m_t(t), m_line(line), m_where(std::move(where)) {
        // toml++ keeps keys sorted, so with several unknown keys the one reported is the first in
        // key order, not the first in the file.
        for (auto&& [key, value] : t) {
            bool known = false;
            for (std::string_view k : keys)
                known = known || key.str() == k;
            if (!known)
                fail(lineOf(value), QStringLiteral("不明なキー \"%1\"（%2）").arg(qs(key.str()), m_where));
        }
    }

    const toml::node* get(std::string_view key) const { return m_t.get(key); }
    bool has(std::string_view key) const { return get(key) != nullptr; }
    int line() const { return m_line; }

    // An empty fallback makes the key required. A missing key is reported at the table's line, a
    // wrong value at its own. The fallback is returned without the range test, so callers must
    // pass a sensible one; the range is also what makes their narrowing casts to 32 bits lossless.
    qint64 integer(std::string_view key, qint64 lo, qint64 hi, std::optional<qint64> fallback) const {
        const toml::node* n = get(key);
        if (!n) {
            if (!fallback)
                fail(m_line, QStringLiteral("%1 にキー \"%2\" がありません").arg(m_where, qs(key)));
            return *fallback;
        }
        qint64 v = 0;
        // as_integer does not convert, so 12.0 and "12" are refused just like any other
        // non-integer.
        if (const auto* i = n->as_integer())
            v = i->get();
        else
            fail(lineOf(*n), QStringLiteral("\"%1\" は整数で書きます").arg(qs(key)));
        if (v < lo || v > hi)
            fail(lineOf(*n), QStringLiteral("\"%1\" = %2 は %3..%4 の範囲外です").arg(qs(key)).arg(v).arg(lo).arg(hi));
        return v;
    }

    // A switch written as 0 / 1 or false / true.
    bool flag(std::string_view key, bool fallback) const {
        const toml::node* n = get(key);
        if (!n)
            return fallback;
        if (const auto* b = n->as_boolean())
            return b->get();
        // An integer other than 0 or 1 is not taken as true; it falls through to the fault below.
        if (const auto* i = n->as_integer(); i && (i->get() == 0 || i->get() == 1))
            return i->get() == 1;
        fail(lineOf(*n), QStringLiteral("\"%1\" は 0 か 1（または false か true）で書きます").arg(qs(key)));
    }

    QString string(std::string_view key, int maxChars, const QString& fallback) const {
        const toml::node* n = get(key);
        if (!n)
            return fallback;
        return text(*n, key, maxChars);
    }

    // Static because the company names are array elements, which have a node but no Table of their
    // own; `key` serves only the messages.
    static QString text(const toml::node& n, std::string_view key, int maxChars) {
        const auto* s = n.as_string();
        if (!s)
            fail(lineOf(n), QStringLiteral("\"%1\" は二重引用符で囲んだ文字列で書きます").arg(qs(key)));
        const QString v = qs(s->get());
        // QString counts UTF-16 units, so a character outside the Basic Multilingual Plane uses up
        // two of the allowed length.
        if (v.size() > maxChars)
            fail(lineOf(n), QStringLiteral("\"%1\" が %2 文字を超えています").arg(qs(key)).arg(maxChars));
        return v;
    }

    // One of the given words; its index.
    int choice(std::string_view key, std::initializer_list<std::string_view> words, int fallback) const {
        const toml::node* n = get(key);
        if (!n)
            return fallback;
        // For a value that is no string `s` is null: no word can match, the loop just collects the
        // names, and the fault lists them all. Callers cast the index to an enum, so the words
        // must stand in the enum's order.
        const auto* s = n->as_string();
        int i = 0;
        QStringList names;
        for (std::string_view w : words) {
            if (s && s->get() == w)
                return i;
            names << QLatin1Char('"') + qs(w) + QLatin1Char('"');
            ++i;
        }
        fail(lineOf(*n), QStringLiteral("\"%1\" は %2 のいずれかで書きます").arg(qs(key), names.join(QStringLiteral("、"))));
    }

    // "#RRGGBB".
    quint32 color(std::string_view key, quint32 fallback) const {
        const toml::node* n = get(key);
        if (!n)
            return fallback;
        return parseColor(*n, key);
    }
    // Keeps "not given" apart from a given black, which a plain fallback colour could not do.
    std::optional<quint32> optionalColor(std::string_view key) const {
        const toml::node* n = get(key);
        if (!n)
            return std::nullopt;
        return parseColor(*n, key);
    }

private:
    static quint32 parseColor(const toml::node& n, std::string_view key) {
        // The limit of 7 means a longer string is refused for its length, while a shorter or
        // malformed one gets the colour message below.
        const QString v = text(n, key, 7);
        bool ok = v.size() == 7 && v.startsWith(QLatin1Char('#'));
        quint32 rgb = 0;
        for (int i = 1; ok && i < 7; ++i) {
            const int d = hexDigit(v[i]);
            ok = d >= 0;
            // Each digit pushes the earlier ones up four bits: "#FF8000" goes 0xF, 0xFF, 0xFF8 and
            // ends as 0xFF8000. A bad digit also shifts in garbage, but `ok` is false by then and
            // the value is dropped.
            rgb = rgb << 4 | static_cast<quint32>(d);
        }
        if (!ok)
            fail(lineOf(n), QStringLiteral("\"%1\" は \"#RRGGBB\" の形の色で書きます").arg(qs(key)));
        return rgb;
    }

    const toml::table& m_t;
    int m_line;
    QString m_where;
};

// The placeholders and what they stand for.
struct FieldName {
    const char16_t* name;
    Field field;
};
// Names are compared exactly, so "{Stop}" or "{ stop }" is refused. A new Field needs a row here
// and a case in checkFields.
constexpr FieldName kFields[] = {
    {u"stop", Field::Stop},     {u"date", Field::Date},       {u"year", Field::Year},
    {u"month", Field::Month},   {u"day", Field::Day},         {u"time", Field::Time},
    {u"route", Field::Route},   {u"ticket", Field::Ticket},   {u"row", Field::Row},
    {u"company", Field::Company}, {u"barcode", Field::Barcode},
};

// "{name}" is a placeholder, "{{" and "}}" stand for the braces themselves.
TextTemplate parseTemplate(const QString& s, int line) {
    // Pieces come out in text order: "No.{ticket}{{a}}" gives the literal "No.", the field Ticket
    // and the literal "{a}". An empty string gives no pieces.
    TextTemplate out;
    QString literal;
    // Ends the current literal run. Skipping an empty one means neighbouring placeholders have no
    // blank piece between them.
    const auto flush = [&] {
        if (!literal.isEmpty())
            out.push_back({literal, std::nullopt});
        literal.clear();
    };
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        // Tabs and line breaks alike are control characters, so a text item stays on a single
        // line.
        if (c.category() == QChar::Other_Control)
            fail(line, QStringLiteral("文字列に改行などの制御文字は書けません。1 行ごとに項目を分けてください"));
        // Doubled braces must be tested before single ones, or "{{" would be taken for the start
        // of a placeholder. In "{{{ticket}}}" the first two give "{", the next opens the
        // placeholder, its first "}" closes it, and the last two give "}".
        if (c == QLatin1Char('{') && i + 1 < s.size() && s[i + 1] == QLatin1Char('{')) {
            literal += c;
            ++i;
        } else if (c == QLatin1Char('}') && i + 1 < s.size() && s[i + 1] == QLatin1Char('}')) {
            literal += c;
            ++i;
        } else if (c == QLatin1Char('}')) {
            fail(line, QStringLiteral("\"%1\" に対応する \"{\" のない \"}\" があります。括弧そのものは \"}}\" と書きます").arg(s));
        } else if (c == QLatin1Char('{')) {
            const qsizetype end = s.indexOf(QLatin1Char('}'), i + 1);
            if (end < 0)
                fail(line, QStringLiteral("\"%1\" に閉じていない \"{\" があります。括弧そのものは \"{{\" と書きます").arg(s));
            // The name runs to the nearest closing brace; "{}" yields an empty name, which matches
            // no row and is refused.
            const QString name = s.mid(i + 1, end - i - 1);
            std::optional<Field> field;
            for (const FieldName& f : kFields)
                if (name == QStringView(f.name))
                    field = f.field;
            if (!field)
                fail(line, QStringLiteral("プレースホルダー {%1} はありません").arg(name));
            // The text before the placeholder has to be stored first to keep the order.
            flush();
            out.push_back({QString(), field});
            // Leaves i on the closing brace; the loop's own step then moves past it.
            i = end;
        } else {
            literal += c;
        }
    }
    flush();
    return out;
}

// A placeholder the plugin's description says it does not print.
void checkFields(const TextTemplate& t, const PlgInfo& info, int line) {
    // Items without text, such as lines and boxes, have an empty template and pass straight
    // through.
    for (const TextPiece& p : t) {
        if (!p.field)
            continue;
        const auto need = [&](bool ok, const char* name, const char* what) {
            if (!ok)
                fail(line, QStringLiteral("%1 が 0 なのに、文字列が%2を印字します").arg(QLatin1String(name), QString::fromUtf8(what)));
        };
        switch (*p.field) {
        case Field::Stop: need(info.CanStopName == 1, "CanStopName", "停留所名"); break;
        case Field::Date:
        case Field::Year:
        case Field::Month:
        case Field::Day: need(info.CanDate == 1, "CanDate", "日付"); break;
        case Field::Time: need(info.CanTime == 1, "CanTime", "時刻"); break;
        case Field::Route: need(info.CanRoute == 1, "CanRoute", "系統番号"); break;
        // Company names have no switch of their own; a count of at least one stands in for it.
        case Field::Company: need(info.CorpCount >= 1, "CorpCount", "会社名"); break;
        case Field::Barcode: need(info.CanBarcode == 1, "CanBarcode", "バーコードのデータ"); break;
        // The ticket number and the row need no permission from the description.
        case Field::Ticket:
        case Field::Row: break;
        }
    }
}

PlgInfo readInfo(const Table& t) {
    PlgInfo p;
    // The constant can be used because readPlugin has already refused files with a different
    // version.
    p.Version = PluginFormatVersion;
    p.PrevWidth = static_cast<qint32>(t.integer("PrevWidth", MinPictureSide, MaxPictureSide, std::nullopt));
    p.PrevHeight = static_cast<qint32>(t.integer("PrevHeight", MinPictureSide, MaxPictureSide, std::nullopt));
    // The bool is stored as 0 or 1 in a 32-bit field, which is why later checks can compare with 1
    // even when the file says true.
    p.CanDate = t.flag("CanDate", false);
    p.CanTime = t.flag("CanTime", false);
    p.CanRoute = t.flag("CanRoute", false);
    p.CanStopName = t.flag("CanStopName", false);
    p.CanBarcode = t.flag("CanBarcode", false);
    p.BarcodeCount = static_cast<qint32>(t.integer("BarcodeCount", 0, MaxBarcodes, 0));
    p.RouteMax = static_cast<qint32>(t.integer("RouteMax", 0, 99999, 0));
    p.BarcodeRouteMode = static_cast<qint32>(t.integer("BarcodeRouteMode", 0, 2, 0));
    p.StopFrom = static_cast<qint32>(t.integer("StopFrom", -999, 999, 0));
    p.StopTo = static_cast<qint32>(t.integer("StopTo", -999, 999, 0));
    p.CorpCount = static_cast<qint32>(t.integer("CorpCount", 0, MaxCompanies, 0));
    // The barcode fields are tested against each other only when barcodes are on. Otherwise they
    // have merely passed their own ranges, and RouteMax may be 0 or StopFrom above StopTo.
    if (p.CanBarcode == 1) {
        if (p.BarcodeCount < 1)
            fail(t.line(), QStringLiteral("CanBarcode が 1 なので、BarcodeCount は 1 から %1 にします").arg(MaxBarcodes));
        if (p.RouteMax < 1)
            fail(t.line(), QStringLiteral("CanBarcode が 1 なので、RouteMax は 1 以上にします"));
        if (p.BarcodeRouteMode < 1)
            fail(t.line(), QStringLiteral("CanBarcode が 1 なので、BarcodeRouteMode は 1（通し番号）か 2（系統と往復フラグ）にします"));
        if (p.StopFrom > p.StopTo)
            fail(t.line(), QStringLiteral("StopFrom %1 が StopTo %2 より大きくなっています").arg(p.StopFrom).arg(p.StopTo));
    }
    return p;
}

// In the order of Align, since the index found by choice is cast to it.
const char* const kAlign[] = {"left", "center", "right"};

int weightOf(const Table& t) {
    const toml::node* n = t.get("weight");
    if (!n)
        return 400;
    // An unknown word is not an integer either, so it drops through both tests to the fault.
    // Numbers need not be round hundreds: 550 is accepted.
    if (const auto* s = n->as_string()) {
        if (s->get() == "normal")
            return 400;
        if (s->get() == "bold")
            return 700;
    }
    if (const auto* i = n->as_integer(); i && i->get() >= 100 && i->get() <= 900)
        return static_cast<int>(i->get());
    fail(lineOf(*n), QStringLiteral("\"weight\" は \"normal\"、\"bold\" か 100..900 で書きます"));
}

// Number items pass withSize false: "size" is not among their allowed keys, and their text fills a
// box instead, so `size` keeps its default.
void readFont(const Table& t, TicketItem& it, bool withSize) {
    it.face = t.string("face", kMaxFaceChars, QStringLiteral("IPAGothic"));
    if (withSize)
        it.size = static_cast<int>(t.integer("size", 4, 400, 12));
    it.weight = weightOf(t);
    it.italic = t.flag("italic", false);
    it.antialias = t.flag("antialias", true);
    it.color = t.color("color", 0x000000);
}

// Needs the finished PlgInfo, since barcodes and placeholders are checked against it. The type is
// read from the raw table first because it decides which keys the Table built in each branch
// accepts.
TicketItem readItem(const toml::table& tbl, int line, const PlgInfo& info) {
    const auto* typeNode = tbl.get("type");
    const auto* type = typeNode ? typeNode->as_string() : nullptr;
    if (!type)
        fail(line, QStringLiteral("[[item]] に type（\"text\"、\"number\"、\"line\"、\"box\"、\"barcode\" のいずれか）がありません"));
    TicketItem it;
    it.line = line;
    const std::string_view ty = type->get();
    const auto coord = [](const Table& t, std::string_view key, std::optional<qint64> fallback) {
        return static_cast<int>(t.integer(key, kMinCoord, kMaxCoord, fallback));
    };
    // Widths and heights are required and start at 1, so a number or box has no empty rectangle.
    const auto extent = [](const Table& t, std::string_view key) {
        return static_cast<int>(t.integer(key, 1, kMaxCoord, std::nullopt));
    };
    if (ty == "text") {
        const Table t(tbl, line, QStringLiteral("type = \"text\" の [[item]]"),
                      {"type", "text", "x", "y", "align", "face", "size", "weight", "italic", "antialias", "color", "fit", "spacing"});
        it.type = ItemType::Text;
        // Without this test a missing key would quietly become an empty text, and lineOf below
        // would dereference null. An empty string that is written out is accepted.
        if (!t.has("text"))
            fail(line, QStringLiteral("type = \"text\" の [[item]] にキー \"text\" がありません"));
        it.text = parseTemplate(t.string("text", kMaxTextChars, QString()), lineOf(*t.get("text")));
        it.x = coord(t, "x", std::nullopt);
        it.y = coord(t, "y", std::nullopt);
        it.align = static_cast<Align>(t.choice("align", {kAlign[0], kAlign[1], kAlign[2]}, 0));
        readFont(t, it, true);
        it.fit = static_cast<int>(t.integer("fit", 0, kMaxCoord, 0));
        it.spacing = static_cast<int>(t.integer("spacing", 0, 100, 0));
    } else if (ty == "number") {
        const Table t(tbl, line, QStringLiteral("type = \"number\" の [[item]]"),
                      {"type", "text", "x", "y", "width", "height", "align", "face", "weight", "italic", "antialias", "color"});
        it.type = ItemType::Number;
        const toml::node* text = t.get("text");
        // When the key is absent the built-in template is used, and the item's own line stands in
        // for the text's line.
        it.text = parseTemplate(t.string("text", kMaxTextChars, QStringLiteral("{ticket}")), text ? lineOf(*text) : line);
        it.x = coord(t, "x", std::nullopt);
        it.y = coord(t, "y", std::nullopt);
        it.width = extent(t, "width");
        it.height = extent(t, "height");
        // Unlike text items, which default to left, numbers default to index 1, centre.
        it.align = static_cast<Align>(t.choice("align", {kAlign[0], kAlign[1], kAlign[2]}, 1));
        readFont(t, it, false);
    } else if (ty == "line") {
        const Table t(tbl, line, QStringLiteral("type = \"line\" の [[item]]"), {"type", "x", "y", "x2", "y2", "line_width", "color", "style"});
        it.type = ItemType::Line;
        it.x = coord(t, "x", std::nullopt);
        it.y = coord(t, "y", std::nullopt);
        it.x2 = coord(t, "x2", std::nullopt);
        it.y2 = coord(t, "y2", std::nullopt);
        it.lineWidth = static_cast<int>(t.integer("line_width", 1, 100, 1));
        it.color = t.color("color", 0x000000);
        it.style = static_cast<LineStyle>(t.choice("style", {"solid", "dash", "dot"}, 0));
    } else if (ty == "box") {
        const Table t(tbl, line, QStringLiteral("type = \"box\" の [[item]]"),
                      {"type", "x", "y", "width", "height", "line_width", "color", "style", "fill", "radius"});
        it.type = ItemType::Box;
        it.x = coord(t, "x", std::nullopt);
        it.y = coord(t, "y", std::nullopt);
        it.width = extent(t, "width");
        it.height = extent(t, "height");
        // A box may have line width 0, whereas a line item needs at least 1.
        it.lineWidth = static_cast<int>(t.integer("line_width", 0, 100, 1));
        it.color = t.color("color", 0x000000);
        it.style = static_cast<LineStyle>(t.choice("style", {"solid", "dash", "dot"}, 0));
        it.fill = t.optionalColor("fill");
        it.radius = static_cast<int>(t.integer("radius", 0, MaxPictureSide, 0));
    } else if (ty == "barcode") {
        const Table t(tbl, line, QStringLiteral("type = \"barcode\" の [[item]]"), {"type", "x", "y", "height", "module", "orientation"});
        // This makes sure that a plugin without CanBarcode has no barcode items, which the count
        // at the end of readPlugin depends on.
        if (info.CanBarcode != 1)
            fail(line, QStringLiteral("type = \"barcode\" の [[item]] には CanBarcode = 1 が要ります"));
        it.type = ItemType::Barcode;
        it.x = coord(t, "x", std::nullopt);
        it.y = coord(t, "y", std::nullopt);
        it.height = static_cast<int>(t.integer("height", 4, MaxPictureSide, std::nullopt));
        it.module = static_cast<int>(t.integer("module", 1, 8, 1));
        it.vertical = t.choice("orientation", {"horizontal", "vertical"}, 0) == 1;
    } else {
        fail(lineOf(*typeNode), QStringLiteral("不明な項目の種類 type = \"%1\"").arg(qs(ty)));
    }
    // Runs for all item types, after the template is complete.
    checkFields(it.text, info, line);
    return it;
}

TicketPlugin readPlugin(const toml::table& root) {
    // What the file is comes first: another file's keys are no misspelling.
    const toml::node* format = root.get("format");
    // Format and version are read from the raw root, before the Table below can complain about
    // keys, so a foreign file or another version gets the message that fits it.
    if (!format || !format->as_string() || format->as_string()->get() != kFormatName)
        fail(format ? lineOf(*format) : 1, QStringLiteral("整理券プラグインではありません。ファイルの最初に format = \"zelmora-ticket\" と書きます"));
    const toml::node* version = root.get("version");
    if (!version || !version->as_integer())
        fail(version ? lineOf(*version) : 1, QStringLiteral("ファイルに version = %1 がありません").arg(PluginFormatVersion));
    if (version->as_integer()->get() != PluginFormatVersion)
        fail(lineOf(*version), QStringLiteral("version = %1 のファイルです。このプログラムが読めるのは version = %2 です")
                                   .arg(version->as_integer()->get())
                                   .arg(PluginFormatVersion));

    const Table top(root, 1, QStringLiteral("ファイルの最上位"), {"format", "version", "remarks", "companies", "info", "barcode", "item"});
    TicketPlugin p;
    const toml::node* info = top.get("info");
    if (!info || !info->as_table())
        fail(info ? lineOf(*info) : 1, QStringLiteral("ファイルに PrevWidth と PrevHeight を書いた [info] テーブルがありません"));
    // The temporary Table lasts until readInfo returns, and the PlgInfo it gives is a copy, so
    // nothing refers back to it.
    p.info = readInfo(Table(*info->as_table(), lineOf(*info), QStringLiteral("[info]"),
                            {"PrevWidth", "PrevHeight", "CanDate", "CanTime", "CanRoute", "CanStopName", "CanBarcode",
                             "BarcodeCount", "RouteMax", "BarcodeRouteMode", "StopFrom", "StopTo", "CorpCount"}));

    p.remarks = top.string("remarks", kMaxRemarksChars, QString());

    if (const toml::node* list = top.get("companies")) {
        const toml::array* a = list->as_array();
        if (!a)
            fail(lineOf(*list), QStringLiteral("\"companies\" は名前のリスト [\"...\", \"...\"] で書きます"));
        if (a->size() > static_cast<size_t>(MaxCompanies))
            fail(lineOf(*list), QStringLiteral("会社が %1 社を超えています").arg(MaxCompanies));
        for (const toml::node& n : *a) {
            // Trimming is used only to detect a blank name; the name is kept with its spaces as
            // written.
            const QString name = Table::text(n, "companies", kMaxCompanyChars);
            if (name.trimmed().isEmpty())
                fail(lineOf(n), QStringLiteral("会社名が空です"));
            p.companies << name;
        }
    }
    // Holds in both directions: CorpCount 2 with three names is refused, and so are names with
    // CorpCount left at 0. An absent list counts as zero names.
    if (p.companies.size() != p.info.CorpCount)
        fail(top.has("companies") ? lineOf(*top.get("companies")) : lineOf(*info),
             QStringLiteral("CorpCount は %1 なのに、会社名が %2 社あります").arg(p.info.CorpCount).arg(p.companies.size()));

    if (const toml::node* bc = top.get("barcode")) {
        if (!bc->as_table())
            fail(lineOf(*bc), QStringLiteral("\"barcode\" は [barcode] テーブルで書きます"));
        const Table t(*bc->as_table(), lineOf(*bc), QStringLiteral("[barcode]"), {"symbology", "round_trip_flag"});
        // "nw7" and "codabar" are two spellings of one symbology, so indexes 0 and 1 both give
        // Codabar and only index 2 gives Itf.
        p.barcode.symbology = t.choice("symbology", {"nw7", "codabar", "itf"}, 0) == 2 ? Symbology::Itf : Symbology::Codabar;
        p.barcode.roundTripFlag = static_cast<int>(t.integer("round_trip_flag", 0, 1, 0));
    }

    int barcodes = 0;
    if (const toml::node* items = top.get("item")) {
        const toml::array* a = items->as_array();
        // Having proved that each element is a table, this allows the loop below to dereference
        // as_table without a test.
        if (!a || !a->is_array_of_tables())
            fail(lineOf(*items), QStringLiteral("描く項目は [[item]] テーブルで書きます"));
        if (a->size() > static_cast<size_t>(MaxItems))
            fail(lineOf(*items), QStringLiteral("項目が %1 個を超えています").arg(MaxItems));
        for (const toml::node& n : *a) {
            p.items.push_back(readItem(*n.as_table(), lineOf(n), p.info));
            barcodes += p.items.back().type == ItemType::Barcode ? 1 : 0;
        }
    }
    // With CanBarcode 0 the count is not compared, so a leftover BarcodeCount does no harm to the
    // file.
    if (p.info.CanBarcode == 1 && barcodes != p.info.BarcodeCount)
        fail(lineOf(*info), QStringLiteral("BarcodeCount は %1 なのに、バーコードの項目が %2 個あります").arg(p.info.BarcodeCount).arg(barcodes));
    return p;
}

}  // namespace

// Size and emptiness are tested before any parsing, and these two refusals carry no line number.
PluginParse parsePlugin(QByteArrayView bytes) {
    if (bytes.size() > MaxPluginBytes)
        return {std::nullopt, QStringLiteral("%1 KiB を超えています").arg(MaxPluginBytes / 1024)};
    if (bytes.isEmpty())
        return {std::nullopt, QStringLiteral("ファイルが空です")};
    QByteArray ascii;
    // Keys of at most eight parts: the plugin's own have one or two.
    if (const QString refused = asciiToml(bytes, ascii, 8); !refused.isEmpty())
        return {std::nullopt, refused};
    try {
        // The tree must live until readPlugin returns, because the Table objects point into it.
        // The resulting TicketPlugin holds its own strings and items, so the tree can then go.
        const toml::table root = toml::parse(std::string_view(ascii.constData(), static_cast<size_t>(ascii.size())));
        return {readPlugin(root), QString()};
    } catch (const toml::parse_error& e) {
        return {std::nullopt, QStringLiteral("%1 行目: TOML として読めません（%2）").arg(e.source().begin.line).arg(qs(e.description()))};
    } catch (const Fault& f) {
        return {std::nullopt, QStringLiteral("%1 行目: %2").arg(f.line).arg(f.message)};
    }
}

bool readPluginBytes(const QString& path, QByteArray& bytes, QString& error) {
    // Cleared first so that a caller who sees false does not find bytes from an earlier file;
    // `error` is written only on failure.
    bytes.clear();
    const QFileInfo fi(path);
    if (path.isEmpty() || !fi.exists()) {
        error = QStringLiteral("ファイルがありません");
        return false;
    }
    // A directory, a pipe or a device is never a plugin; a pipe would block the reader.
    if (!fi.isFile()) {
        error = QStringLiteral("通常のファイルではありません");
        return false;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("ファイルを開けません（%1）").arg(f.errorString());
        return false;
    }
    // The one extra byte tells a full-size file from a larger one without reading the rest: 65536
    // bytes pass, while 65537 or more arrive as 65537 and are refused.
    bytes = f.read(MaxPluginBytes + 1);
    if (bytes.size() > MaxPluginBytes) {
        bytes.clear();
        error = QStringLiteral("%1 KiB を超えています").arg(MaxPluginBytes / 1024);
        return false;
    }
    return true;
}
