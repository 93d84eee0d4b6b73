// SPDX-License-Identifier: GPL-3.0-or-later
#include "controlprotocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringDecoder>
#include <QStringList>
#include <cmath>
#include <optional>

namespace {

// What a reader below hands back when it refuses its input; an empty optional means the value was
// accepted. parseControlRequest copies both texts into its result.
struct Failure {
    QString code;
    QString message;
};

// What a JSON type is called in the messages.
QString typeName(const QJsonValue& v) {
    switch (v.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("真偽値");
    case QJsonValue::Double: return QStringLiteral("数");
    case QJsonValue::String: return QStringLiteral("文字列");
    case QJsonValue::Array: return QStringLiteral("配列");
    case QJsonValue::Object: return QStringLiteral("オブジェクト");
    default: return QStringLiteral("値なし");
    }
}

Failure wrongType(const QString& where, const QString& wanted, const QJsonValue& got) {
    return {ControlErrors::BadType, QStringLiteral("%1 は%2でなければなりません（%3です）").arg(where, wanted, typeName(got))};
}

// A whole number within [lo, hi], or nothing.
std::optional<int> wholeNumber(const QJsonValue& v, int lo, int hi) {
    // Only a JSON number passes: the text "5" gives nothing here, and digitsField handles digit
    // texts itself.
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    // All tests come before the cast, because converting a double that does not fit an int is
    // undefined. 3.0 passes as 3, while 2.5 fails since its floor is 2.
    if (!std::isfinite(d) || std::floor(d) != d || d < lo || d > hi)
        return std::nullopt;
    return static_cast<int>(d);
}

// Compares with ASCII '0' to '9', so full-width digits are refused. An empty text gives true; the
// caller's length test decides whether empty is allowed.
bool allDigits(const QString& s) {
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// A keypad entry: a whole number, or a text of ASCII digits, of minDigits..maxDigits.
std::optional<Failure> digitsField(const QJsonValue& v, const QString& where, int minDigits, int maxDigits,
                                   QString& out) {
    // A text is kept as typed, leading zeros included: "007" stays "007", while the number 7
    // becomes "7".
    if (v.isString()) {
        const QString s = v.toString();
        if (s.size() < minDigits || s.size() > maxDigits || !allDigits(s))
            return Failure{ControlErrors::BadValue,
                           QStringLiteral("%1 は %2〜%3 桁の数字です: \"%4\"").arg(where).arg(minDigits).arg(maxDigits).arg(s.left(16))};
        out = s;
        return std::nullopt;
    }
    if (!v.isDouble())
        return wrongType(where, QStringLiteral("数か数字の文字列"), v);
    // hi becomes 10 to the power of maxDigits, so 5 digits allow 0 to 99999 and 3 digits 0 to 999.
    // The minimum digit count is not applied to numbers, as even 0 gives one digit.
    int hi = 1;
    for (int i = 0; i < maxDigits; ++i)
        hi *= 10;
    const std::optional<int> n = wholeNumber(v, 0, hi - 1);
    if (!n)
        return Failure{ControlErrors::BadValue, QStringLiteral("%1 は 0〜%2 の整数です").arg(where).arg(hi - 1)};
    out = QString::number(*n);
    return std::nullopt;
}

// The arguments object of a command: fields not in `known` are refused.
std::optional<Failure> argumentsObject(const QString& command, const QJsonValue& v, const QStringList& known,
                                       QJsonObject& out) {
    if (!v.isObject())
        return wrongType(command, QStringLiteral("オブジェクト"), v);
    out = v.toObject();
    // Refusing an unknown key makes a misspelt optional field an error instead of letting the
    // command run without it. The key is client text of any length, so the message shows at most
    // 64 characters.
    for (auto it = out.constBegin(); it != out.constEnd(); ++it)
        if (!known.contains(it.key()))
            return Failure{ControlErrors::UnknownField,
                           QStringLiteral("%1 に不明なフィールドがあります: %2").arg(command, it.key().left(64))};
    return std::nullopt;
}

std::optional<Failure> onField(const QString& command, const QJsonValue& v, bool& on) {
    QJsonObject args;
    if (auto f = argumentsObject(command, v, {QStringLiteral("on")}, args))
        return f;
    // A missing key reads as Undefined, which differs from an explicit null: {} is refused as
    // BadRequest, {"on":null} as BadType.
    const QJsonValue value = args.value(QStringLiteral("on"));
    if (value.isUndefined())
        return Failure{ControlErrors::BadRequest, QStringLiteral("%1 には on（true か false）が要ります").arg(command)};
    if (!value.isBool())
        return wrongType(command + QStringLiteral(".on"), QStringLiteral("真偽値"), value);
    on = value.toBool();
    return std::nullopt;
}

// One of a few names, given as the command's value.
std::optional<Failure> nameValue(const QString& command, const QJsonValue& v, const QStringList& names, int& index) {
    if (!v.isString())
        return wrongType(command, QStringLiteral("文字列（%1）").arg(names.join(QStringLiteral("、"))), v);
    // The result is the position in names, so the order of the caller's list carries meaning. The
    // match is exact, case included; no match gives -1, and index then holds -1 alongside the
    // failure.
    index = int(names.indexOf(v.toString()));
    if (index < 0)
        return Failure{ControlErrors::BadValue, QStringLiteral("%1 は %2 のどれかです: \"%3\"")
                                                    .arg(command, names.join(QStringLiteral("、")), v.toString().left(16))};
    return std::nullopt;
}

// Fills r for the one command named. r.command is set before the arguments are checked, so after a
// failure r may be half filled and must not be acted on.
std::optional<Failure> readCommand(const QString& name, const QJsonValue& v, ControlRequest& r) {
    if (name == QLatin1String("hello")) {
        r.command = ControlCommand::Hello;
        if (!v.isDouble())
            return wrongType(name, QStringLiteral("プロトコルの版の数"), v);
        const std::optional<int> n = wholeNumber(v, 1, 1000000);
        if (!n)
            return Failure{ControlErrors::BadValue, QStringLiteral("hello の版は 1 以上の整数です")};
        r.hello = *n;
        return std::nullopt;
    }
    if (name == QLatin1String("route")) {
        r.command = ControlCommand::Route;
        QJsonObject args;
        if (auto f = argumentsObject(name, v, {QStringLiteral("route"), QStringLiteral("section")}, args))
            return f;
        const QJsonValue route = args.value(QStringLiteral("route"));
        if (route.isUndefined())
            return Failure{ControlErrors::BadRequest, QStringLiteral("route には系統（route）が要ります")};
        if (auto f = digitsField(route, QStringLiteral("route.route"), 1, 5, r.route))
            return f;
        const QJsonValue section = args.value(QStringLiteral("section"));
        // The section may be left out, which leaves r.section untouched; with a minimum of 0
        // digits an empty text is accepted too.
        if (!section.isUndefined())
            if (auto f = digitsField(section, QStringLiteral("route.section"), 0, 3, r.section))
                return f;
        return std::nullopt;
    }
    if (name == QLatin1String("step")) {
        r.command = ControlCommand::Step;
        QJsonObject args;
        if (auto f = argumentsObject(name, v, {QStringLiteral("by")}, args))
            return f;
        const QJsonValue by = args.value(QStringLiteral("by"));
        // {"step":{}} is valid and keeps the value r.by already had.
        if (by.isUndefined())
            return std::nullopt;
        if (!by.isDouble())
            return wrongType(QStringLiteral("step.by"), QStringLiteral("数"), by);
        const std::optional<int> n = wholeNumber(by, -1, 1);
        // The range -1 to 1 lets 0 through, so it is refused separately.
        if (!n || *n == 0)
            return Failure{ControlErrors::BadValue, QStringLiteral("step.by は 1 か -1 です")};
        r.by = *n;
        return std::nullopt;
    }
    if (name == QLatin1String("clear")) {
        r.command = ControlCommand::Clear;
        return onField(name, v, r.on);
    }
    if (name == QLatin1String("late_night")) {
        r.command = ControlCommand::LateNight;
        return onField(name, v, r.on);
    }
    if (name == QLatin1String("announce")) {
        r.command = ControlCommand::Announce;
        int i = 0;
        if (auto f = nameValue(name, v, {QStringLiteral("next"), QStringLiteral("prev"), QStringLiteral("stop")}, i))
            return f;
        // The position becomes the enum value directly: next is 0, prev 1, stop 2. The name list
        // above and AnnounceAction must keep the same order.
        r.announce = static_cast<AnnounceAction>(i);
        return std::nullopt;
    }
    if (name == QLatin1String("backlight")) {
        r.command = ControlCommand::Backlight;
        // The position is the backlight mode itself: off 0, on1 1, on2 2. backlightName maps the
        // same numbers back, so the two must change together.
        return nameValue(name, v, {QStringLiteral("off"), QStringLiteral("on1"), QStringLiteral("on2")}, r.backlight);
    }
    if (name == QLatin1String("state") || name == QLatin1String("subscribe")) {
        r.command = name == QLatin1String("state") ? ControlCommand::State : ControlCommand::Subscribe;
        QJsonObject args;
        // With no known fields, only an empty object passes; args is needed just for the call.
        return argumentsObject(name, v, {}, args);
    }
    // The timetable drive is worked on the console's "運行" page only.
    if (name == QLatin1String("drive"))
        return Failure{ControlErrors::UnknownCommand,
                       QStringLiteral("コマンド drive は外部からの操作では使えません（集中操作盤の「運行」で操作します）")};
    return Failure{ControlErrors::UnknownCommand, QStringLiteral("不明なコマンド: %1").arg(name.left(64))};
}

// Compact JSON holds no raw line break, since one inside a string is escaped, so the '\n' added
// here is the only one and marks the end of the message.
QByteArray line(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n'; }

}  // namespace

// Checks run from the outside in: length, encoding, JSON, id, then the single command. The first
// failure ends the parse, and p.request counts only when ok is true.
ControlParse parseControlRequest(QByteArrayView bytes) {
    ControlParse p;
    // Returns a copy of p as filled so far, so a failure found after the id was read still carries
    // that id for the reply.
    const auto fail = [&p](const QString& code, const QString& message) {
        p.ok = false;
        p.code = code;
        p.message = message;
        return p;
    };
    // Lets a client end its lines with CR LF. Only one CR is dropped, and before the length test,
    // so it does not count towards ControlMaxLine.
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    if (bytes.size() > ControlMaxLine)
        return fail(ControlErrors::TooLong, QStringLiteral("要求の行が長すぎます（%1 バイトまで）").arg(ControlMaxLine));
    // Stateless makes a character cut off at the end of the line an error, instead of holding its
    // bytes back for a further call. The decoded text serves only this check and the blank test;
    // the JSON parser reads the bytes.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return fail(ControlErrors::BadUtf8, QStringLiteral("要求が UTF-8 ではありません"));
    if (text.trimmed().isEmpty())
        return fail(ControlErrors::BadRequest, QStringLiteral("要求が空です"));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes.toByteArray(), &error);
    // The parser's offset counts from 0 and the message from 1, hence the + 1.
    if (error.error != QJsonParseError::NoError)
        return fail(ControlErrors::BadJson,
                    QStringLiteral("要求を JSON として読めません（%1 バイト目）").arg(error.offset + 1));
    if (!doc.isObject())
        return fail(ControlErrors::BadRequest, QStringLiteral("要求は JSON のオブジェクトです"));
    const QJsonObject o = doc.object();

    // Read before the command so that an error in the command can be answered under the right id.
    // Leaving the id out is fine, but an explicit null is not Undefined and is refused with
    // BadType.
    const QJsonValue id = o.value(QStringLiteral("id"));
    if (!id.isUndefined()) {
        const bool number = id.isDouble() && std::isfinite(id.toDouble());
        const bool shortText = id.isString() && id.toString().size() <= ControlMaxIdText;
        if (!number && !shortText)
            return fail(ControlErrors::BadType,
                        QStringLiteral("id は数か %1 文字までの文字列です").arg(ControlMaxIdText));
        p.id = id;
    }
    // Every key other than id counts as a command, known or not: {"id":1,"step":{}} gives just
    // step. Two commands are refused together, so neither of them runs.
    QStringList commands;
    for (auto it = o.constBegin(); it != o.constEnd(); ++it)
        if (it.key() != QLatin1String("id"))
            commands << it.key();
    if (commands.isEmpty())
        return fail(ControlErrors::BadRequest, QStringLiteral("要求にコマンドがありません"));
    if (commands.size() > 1) {
        QStringList shown;
        // Caps the message at four names of 32 characters, however many keys the request holds.
        for (const QString& c : commands.mid(0, 4))
            shown << c.left(32);
        return fail(ControlErrors::BadRequest,
                    QStringLiteral("要求のコマンドはひとつだけです: %1").arg(shown.join(QStringLiteral(", "))));
    }
    if (const std::optional<Failure> f = readCommand(commands.first(), o.value(commands.first()), p.request))
        return fail(f->code, f->message);
    p.ok = true;
    return p;
}

// fields is the function's own copy, and insert replaces an existing key, so an "ok" or "id"
// supplied by the caller gives way to the ones set here. An Undefined id adds no field.
QByteArray controlReply(const QJsonValue& id, QJsonObject fields) {
    fields.insert(QStringLiteral("ok"), true);
    if (!id.isUndefined())
        fields.insert(QStringLiteral("id"), id);
    return line(fields);
}

QByteArray controlErrorReply(const QJsonValue& id, const QString& code, const QString& message) {
    QJsonObject o{{QStringLiteral("ok"), false}, {QStringLiteral("error"), code}, {QStringLiteral("message"), message}};
    if (!id.isUndefined())
        o.insert(QStringLiteral("id"), id);
    return line(o);
}

// Carries neither "ok" nor "id", which is how a client tells an event from a reply on the same
// stream of lines.
QByteArray controlEvent(const QString& name, QJsonObject fields) {
    fields.insert(QStringLiteral("event"), name);
    return line(fields);
}

QString backlightName(int mode) {
    // Any mode other than 1 and 2 reads as off, so the result is one of the names the backlight
    // command accepts.
    switch (mode) {
    case 1: return QStringLiteral("on1");
    case 2: return QStringLiteral("on2");
    default: return QStringLiteral("off");
    }
}
