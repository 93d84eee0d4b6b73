// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The control socket's protocol: one JSON object a line each way (docs/control.md). A
// request names its command as its one key besides an optional "id":
//   {"hello": 1}  {"route": {"route": 12, "section": 1}}  {"step": {"by": -1}}
//   {"clear": {"on": true}}  {"announce": "next"}  {"late_night": {"on": true}}
//   {"backlight": "on1"}  {"state": {}}  {"subscribe": {}}
// A reply carries "ok" (and the request's "id" when it had one); an event carries "event".
// The parser is a pure function of the line's bytes, so that a fuzzer can feed it.

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

inline constexpr int ControlProtocolVersion = 1;
// The longest request line, without its line end.
inline constexpr qsizetype ControlMaxLine = 64 * 1024;
// The longest "id" text.
inline constexpr qsizetype ControlMaxIdText = 64;

enum class ControlCommand { Hello, Route, Step, Clear, Announce, LateNight, Backlight, State, Subscribe };
enum class AnnounceAction { Next, Prev, Stop };

struct ControlRequest {
    ControlCommand command = ControlCommand::State;
    int hello = 0;      // hello: the client's protocol version
    QString route;      // route: 1 to 5 digits as typed on the keypad
    QString section;    // route: 0 to 3 digits (none: section 1)
    int by = 1;         // step: +1 or -1
    bool on = false;    // clear, late_night
    AnnounceAction announce = AnnounceAction::Next;
    int backlight = 0;  // 0 off, 1 on1, 2 on2
};

// The error codes of replies; each reply with "ok": false carries one and a message.
namespace ControlErrors {
inline const QString TooLong = QStringLiteral("too_long");
inline const QString BadUtf8 = QStringLiteral("bad_utf8");
inline const QString BadJson = QStringLiteral("bad_json");
inline const QString BadRequest = QStringLiteral("bad_request");
inline const QString UnknownCommand = QStringLiteral("unknown_command");
inline const QString UnknownField = QStringLiteral("unknown_field");
inline const QString BadType = QStringLiteral("bad_type");
inline const QString BadValue = QStringLiteral("bad_value");
// Refused by the console's rules.
inline const QString Busy = QStringLiteral("busy");
inline const QString Unusable = QStringLiteral("unusable");
// The console would have shown a message box; the message is its text.
inline const QString Refused = QStringLiteral("refused");
inline const QString TooManyClients = QStringLiteral("too_many_clients");
}  // namespace ControlErrors

struct ControlParse {
    bool ok = false;
    ControlRequest request;  // when ok
    QString code;            // when not: one of ControlErrors
    QString message;         // when not: why, in Japanese
    QJsonValue id{QJsonValue::Undefined};  // the request's "id" when it could be read
};

// Reads one request line (without its "\n"; a "\r" before it is dropped).
ControlParse parseControlRequest(QByteArrayView line);

// A reply line (with its "\n"): "ok": true, the id when defined, and the fields.
QByteArray controlReply(const QJsonValue& id, QJsonObject fields = {});
// An error reply line: "ok": false, the id when defined, "error" and "message".
QByteArray controlErrorReply(const QJsonValue& id, const QString& code, const QString& message);
// An event line: "event" and the fields.
QByteArray controlEvent(const QString& name, QJsonObject fields = {});

// The backlight names of the protocol: "off", "on1", "on2".
QString backlightName(int mode);
