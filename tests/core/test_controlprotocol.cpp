// SPDX-License-Identifier: GPL-3.0-or-later
// The control socket's request parser and reply lines: every command with its fields,
// and every kind of bad line answered with its error code.
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "core/controlprotocol.h"

// Lets a ControlCommand travel in a QVariant, which the typed test column and its QFETCH need. It
// has to stand at global scope, ahead of those uses.
Q_DECLARE_METATYPE(ControlCommand)

class TestControlProtocol : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void requests_data();
    void requests();
    void badRequests_data();
    void badRequests();
    void idComesBackInTheReply_data();
    void idComesBackInTheReply();
    void linesAreOneLineOfJson();
};

// Each row pairs a line that must be accepted with the fields expected from it. The text in the
// third column must match, character for character, what requests() builds.
void TestControlProtocol::requests_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<ControlCommand>("command");
    // What the request says, as "field=value" of the fields that matter for the command.
    QTest::addColumn<QString>("fields");

    QTest::newRow("hello") << QByteArray(R"({"hello": 1})") << ControlCommand::Hello << "hello=1";
    // A number above 1 is accepted and handed on as sent; the parser does not refuse a higher one.
    QTest::newRow("hello from a newer client") << QByteArray(R"({"hello": 7})") << ControlCommand::Hello << "hello=7";
    // Numbers and digit texts end up in the same text fields, so 12 is expected as "12".
    QTest::newRow("route by numbers") << QByteArray(R"({"route": {"route": 12, "section": 1}})") << ControlCommand::Route
                                      << "route=12 section=1";
    // The keypad keeps what was typed: leading zeros stay.
    QTest::newRow("route by digit texts") << QByteArray(R"({"route": {"route": "00101", "section": "003"}})")
                                          << ControlCommand::Route << "route=00101 section=003";
    // A missing section is not an error. It leaves the field empty, which is why the expected text
    // ends right after the equals sign.
    QTest::newRow("route without a section") << QByteArray(R"({"route": {"route": 12}})") << ControlCommand::Route
                                             << "route=12 section=";
    // Five digits for the route and three for the section are the upper limits. The rows with
    // 123456 and "1000" in badRequests_data are just past them.
    QTest::newRow("route, the largest") << QByteArray(R"({"route": {"route": 99999, "section": 999}})")
                                        << ControlCommand::Route << "route=99999 section=999";
    // An empty object means one step forward: by is 1 when it is not given.
    QTest::newRow("step, no field") << QByteArray(R"({"step": {}})") << ControlCommand::Step << "by=1";
    QTest::newRow("step back") << QByteArray(R"({"step": {"by": -1}})") << ControlCommand::Step << "by=-1";
    // JSON has a single number type, so 1.0 counts as the whole number 1.
    QTest::newRow("step by 1.0") << QByteArray(R"({"step": {"by": 1.0}})") << ControlCommand::Step << "by=1";
    QTest::newRow("clear on") << QByteArray(R"({"clear": {"on": true}})") << ControlCommand::Clear << "on=1";
    QTest::newRow("late night off") << QByteArray(R"({"late_night": {"on": false}})") << ControlCommand::LateNight
                                    << "on=0";
    // The number is the value of the announce enumerator: prev is 1 and stop is 2. Reordering that
    // enum breaks these rows.
    QTest::newRow("announce prev") << QByteArray(R"({"announce": "prev"})") << ControlCommand::Announce << "announce=1";
    QTest::newRow("announce stop") << QByteArray(R"({"announce": "stop"})") << ControlCommand::Announce << "announce=2";
    QTest::newRow("backlight on2") << QByteArray(R"({"backlight": "on2"})") << ControlCommand::Backlight
                                   << "backlight=2";
    QTest::newRow("state") << QByteArray(R"({"state": {}})") << ControlCommand::State << "";
    QTest::newRow("subscribe with an id") << QByteArray(R"({"id": "w", "subscribe": {}})") << ControlCommand::Subscribe
                                          << "";
    // Stands for a line whose LF has been taken off while the CR stayed. The parser must treat the
    // CR as a blank.
    QTest::newRow("CR LF line end") << QByteArray("{\"state\": {}}\r") << ControlCommand::State << "";
    QTest::newRow("blanks around") << QByteArray("  {\"state\":{}}  ") << ControlCommand::State << "";
}

void TestControlProtocol::requests() {
    QFETCH(QByteArray, line);
    QFETCH(ControlCommand, command);
    QFETCH(QString, fields);
    const ControlParse p = parseControlRequest(line);
    // On failure the parser's own code and message are printed, which tells why a good line was
    // refused.
    QVERIFY2(p.ok, qPrintable(p.code + QLatin1Char(' ') + p.message));
    QCOMPARE(p.request.command, command);
    const ControlRequest& r = p.request;
    // Stays empty for commands without fields. QCOMPARE treats a null and an empty QString as
    // equal, so those rows expect "".
    QString got;
    // Switching on the expected command is enough, because the comparison above has shown that the
    // parsed one equals it.
    switch (command) {
    case ControlCommand::Hello: got = QStringLiteral("hello=%1").arg(r.hello); break;
    // The overload with two texts fills both places in one pass, so nothing inside the route text
    // can be taken for a placeholder.
    case ControlCommand::Route: got = QStringLiteral("route=%1 section=%2").arg(r.route, r.section); break;
    case ControlCommand::Step: got = QStringLiteral("by=%1").arg(r.by); break;
    case ControlCommand::Clear:
    case ControlCommand::LateNight: got = QStringLiteral("on=%1").arg(r.on); break;
    case ControlCommand::Announce: got = QStringLiteral("announce=%1").arg(int(r.announce)); break;
    case ControlCommand::Backlight: got = QStringLiteral("backlight=%1").arg(r.backlight); break;
    // State and Subscribe come here. A new command with fields needs its own case, or its row
    // could only expect an empty text.
    default: break;
    }
    QCOMPARE(got, fields);
}

// Each row has one fault and the code it must give. Where a line could fail several checks, the
// code also fixes which check comes first.
void TestControlProtocol::badRequests_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("code");

    QTest::newRow("empty line") << QByteArray() << ControlErrors::BadRequest;
    QTest::newRow("blanks only") << QByteArray("   \t") << ControlErrors::BadRequest;
    // The request alone is 12 bytes and valid, and blanks around a request are allowed. Only the
    // length, 12 bytes over ControlMaxLine, can be the reason for refusing it.
    QTest::newRow("over 64 KiB") << QByteArray("{\"state\":{}}") + QByteArray(ControlMaxLine, ' ')
                                 << ControlErrors::TooLong;
    // The bytes FF and FE never occur in UTF-8. Wrong encoding has its own code and is not
    // reported as bad JSON.
    QTest::newRow("invalid UTF-8") << QByteArray("{\"route\":{\"route\":\"\xff\xfe\"}}") << ControlErrors::BadUtf8;
    QTest::newRow("a lone continuation byte") << QByteArray("{\"a\x80\":1}") << ControlErrors::BadUtf8;
    // ED A0 80 would be U+D800, half of a surrogate pair, which UTF-8 does not allow.
    QTest::newRow("an encoded surrogate") << QByteArray("{\"\xed\xa0\x80\":1}") << ControlErrors::BadUtf8;
    QTest::newRow("not JSON") << QByteArray("step") << ControlErrors::BadJson;
    // The inner object is closed and the outer one is not.
    QTest::newRow("JSON cut short") << QByteArray(R"({"step": {"by": 1})") << ControlErrors::BadJson;
    // The length 13 is given because the constructor would otherwise stop at the NUL. The request
    // takes 12 bytes and the NUL is the thirteenth.
    QTest::newRow("a NUL byte") << QByteArray("{\"state\":{}}\0", 13) << ControlErrors::BadJson;
    // An array is good JSON and is refused only as a request. The bare number in the next row is
    // already refused as JSON.
    QTest::newRow("an array") << QByteArray(R"([{"state": {}}])") << ControlErrors::BadRequest;
    QTest::newRow("a number") << QByteArray("1") << ControlErrors::BadJson;
    QTest::newRow("no command") << QByteArray(R"({})") << ControlErrors::BadRequest;
    // The id does not count as a command, so this line has none.
    QTest::newRow("only an id") << QByteArray(R"({"id": 3})") << ControlErrors::BadRequest;
    // A line carries exactly one command; two are refused even though each would be valid alone.
    QTest::newRow("two commands") << QByteArray(R"({"state": {}, "step": {}})") << ControlErrors::BadRequest;
    QTest::newRow("unknown command") << QByteArray(R"({"fly": {}})") << ControlErrors::UnknownCommand;
    // The timetable drive is not in this program: refused by name, like an unknown command.
    QTest::newRow("drive") << QByteArray(R"({"drive": {"play": true, "speed": 2}})") << ControlErrors::UnknownCommand;
    // A field the command does not know is an error and is not skipped, so a misspelt name cannot
    // pass unnoticed.
    QTest::newRow("unknown field") << QByteArray(R"({"step": {"by": 1, "twice": true}})") << ControlErrors::UnknownField;
    QTest::newRow("field of state") << QByteArray(R"({"state": {"all": 1}})") << ControlErrors::UnknownField;
    QTest::newRow("state given a number") << QByteArray(R"({"state": 1})") << ControlErrors::BadType;
    // A wrong JSON type gives BadType, while the right type with a value out of range gives
    // BadValue, as the next two rows show. Digit texts are accepted for route and section but not
    // here.
    QTest::newRow("hello given a text") << QByteArray(R"({"hello": "1"})") << ControlErrors::BadType;
    QTest::newRow("hello 0") << QByteArray(R"({"hello": 0})") << ControlErrors::BadValue;
    QTest::newRow("hello 1.5") << QByteArray(R"({"hello": 1.5})") << ControlErrors::BadValue;
    QTest::newRow("route without route") << QByteArray(R"({"route": {"section": 1}})") << ControlErrors::BadRequest;
    QTest::newRow("route of six digits") << QByteArray(R"({"route": {"route": 123456}})") << ControlErrors::BadValue;
    QTest::newRow("route negative") << QByteArray(R"({"route": {"route": -1}})") << ControlErrors::BadValue;
    QTest::newRow("route a fraction") << QByteArray(R"({"route": {"route": 1.5}})") << ControlErrors::BadValue;
    // The range has to be checked while the value is still a double, since converting 1e300 to an
    // integer type is undefined in C++.
    QTest::newRow("route huge") << QByteArray(R"({"route": {"route": 1e300}})") << ControlErrors::BadValue;
    QTest::newRow("route empty text") << QByteArray(R"({"route": {"route": ""}})") << ControlErrors::BadValue;
    // Unicode classes these characters as digits and QChar::isDigit accepts them, so a check
    // through it would let them pass. Only ASCII digits are valid here.
    QTest::newRow("route full-width digits") << QByteArray(R"({"route": {"route": "１２"}})") << ControlErrors::BadValue;
    QTest::newRow("route a boolean") << QByteArray(R"({"route": {"route": true}})") << ControlErrors::BadType;
    QTest::newRow("section of four digits") << QByteArray(R"({"route": {"route": 12, "section": "1000"}})")
                                            << ControlErrors::BadValue;
    QTest::newRow("route not an object") << QByteArray(R"({"route": 12})") << ControlErrors::BadType;
    // Only 1 and -1 are steps; 0 and 2 are refused and not clamped.
    QTest::newRow("step by 2") << QByteArray(R"({"step": {"by": 2}})") << ControlErrors::BadValue;
    QTest::newRow("step by 0") << QByteArray(R"({"step": {"by": 0}})") << ControlErrors::BadValue;
    QTest::newRow("step by a text") << QByteArray(R"({"step": {"by": "+1"}})") << ControlErrors::BadType;
    QTest::newRow("clear without on") << QByteArray(R"({"clear": {}})") << ControlErrors::BadRequest;
    // The numbers 0 and 1 do not stand in for false and true.
    QTest::newRow("clear on a number") << QByteArray(R"({"clear": {"on": 1}})") << ControlErrors::BadType;
    QTest::newRow("announce unknown") << QByteArray(R"({"announce": "loud"})") << ControlErrors::BadValue;
    QTest::newRow("announce an object") << QByteArray(R"({"announce": {"next": true}})") << ControlErrors::BadType;
    // The names are case-sensitive: "on2" is accepted above.
    QTest::newRow("backlight ON1") << QByteArray(R"({"backlight": "ON1"})") << ControlErrors::BadValue;
    QTest::newRow("id an object") << QByteArray(R"({"id": {}, "state": {}})") << ControlErrors::BadType;
    // One character over ControlMaxIdText. An id that is too long gives the same code as one of
    // the wrong type.
    QTest::newRow("id too long") << QByteArray(R"({"id": ")") + QByteArray(ControlMaxIdText + 1, 'x') +
                                        QByteArray(R"(", "state": {}})")
                                 << ControlErrors::BadType;
    // Qt's JSON parser gives up at its own nesting limit, far below 5000 levels. The line is 10011
    // bytes long and must get past the length check to reach that point.
    QTest::newRow("deep nesting") << QByteArray(R"({"state": )") + QByteArray(5000, '[') + QByteArray(5000, ']') +
                                         QByteArray("}")
                                  << ControlErrors::BadJson;
}

void TestControlProtocol::badRequests() {
    QFETCH(QByteArray, line);
    QFETCH(QString, code);
    const ControlParse p = parseControlRequest(line);
    QVERIFY(!p.ok);
    QCOMPARE(p.code, code);
    // A code alone is not enough: each refusal must also carry a text for the client.
    QVERIFY(!p.message.isEmpty());
    // A reply never grows with what the client sent.
    QVERIFY2(p.message.size() < 200, qPrintable(p.message));
}

// The id column is JSON as written, so 7 and "a" with its quotes also show that the type of the id
// is kept.
void TestControlProtocol::idComesBackInTheReply_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("id");  // as the reply writes it, empty for none

    QTest::newRow("a number") << QByteArray(R"({"id": 7, "state": {}})") << "7";
    QTest::newRow("a text") << QByteArray(R"({"id": "a", "state": {}})") << "\"a\"";
    QTest::newRow("none") << QByteArray(R"({"state": {}})") << "";
    // The id must be filled in even when the command is refused, so that the client can match the
    // error to its request.
    QTest::newRow("on an error after the id") << QByteArray(R"({"id": 9, "fly": {}})") << "9";
    // The id is readable by eye, but the line does not parse as a whole, so none is taken from it.
    QTest::newRow("bad JSON has none") << QByteArray(R"({"id": 9,)") << "";
}

void TestControlProtocol::idComesBackInTheReply() {
    QFETCH(QByteArray, line);
    QFETCH(QString, id);
    const ControlParse p = parseControlRequest(line);
    // Accepted lines go through controlReply and refused ones through controlErrorReply, so both
    // are tested for the id. The ok field must then agree with the parse result.
    const QByteArray reply = p.ok ? controlReply(p.id) : controlErrorReply(p.id, p.code, p.message);
    const QJsonObject o = QJsonDocument::fromJson(reply).object();
    QCOMPARE(o.value(QStringLiteral("ok")).toBool(), p.ok);
    if (id.isEmpty()) {
        // Without an id the key must be absent. A null value would fail here.
        QVERIFY(!o.contains(QStringLiteral("id")));
    } else {
        // The value is wrapped in an object so that it can be written as a document. Compact form
        // has no blanks, so id 7 must give exactly {"id":7}.
        QCOMPARE(QJsonDocument(QJsonObject{{"id", o.value(QStringLiteral("id"))}}).toJson(QJsonDocument::Compact),
                 QStringLiteral("{\"id\":%1}").arg(id).toUtf8());
    }
}

void TestControlProtocol::linesAreOneLineOfJson() {
    // A text with a line break in it stays on one line.
    const QByteArray lines[] = {controlReply(QJsonValue::Undefined, {{"name", "A\nB"}}),
                                controlErrorReply(1, ControlErrors::Refused, QStringLiteral("一行目\r\n二行目")),
                                controlEvent(QStringLiteral("announcement"), {{"text", "次は\n"}})};
    for (const QByteArray& l : lines) {
        QVERIFY(l.endsWith('\n'));
        // With the check above, one line feed in total means it is the last byte. A break inside a
        // text has to be written as an escape, or a client reading by lines would cut the message
        // in two.
        QCOMPARE(l.count('\n'), 1);
        QVERIFY(QJsonDocument::fromJson(l).isObject());
    }
    QCOMPARE(QJsonDocument::fromJson(lines[2]).object().value("event").toString(), QStringLiteral("announcement"));
}

// Runs with a QCoreApplication only, so no display is needed.
QTEST_GUILESS_MAIN(TestControlProtocol)
#include "test_controlprotocol.moc"
