// SPDX-License-Identifier: GPL-3.0-or-later
// The control socket over a session on the recording host and windows, with real local
// sockets: replies and the console's rules, the reply that waits for the lamp test,
// events, hostile clients while a route is stepped, and the socket's permissions.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QtTest>
#include <memory>

#include "control/controlname.h"
#include "control/controlserver.h"
#include "core/farefile.h"
#include "core/session.h"
#include "text/sjis.h"
#include "tests/stub/stubhost.h"
#include "tests/stub/stubports.h"

namespace {

// A session on the recording stubs with route 12 of `rows` stops in a folder of its own
// (row n: fares 10n + cell, stop "停n"), its announcements, and the server listening in
// a runtime folder of its own.
struct Rig {
    // The order counts: the fare folder is filled and named in the options before the session
    // starts, and the server listens last, so a client always meets a session that is already
    // running.
    explicit Rig(int rows = 20, ControlServer::Limits limits = {}) : server(session, limits) {
        ports.options.values = &sim.options;
        std::vector<FareRecordBytes> recs;
        // Row 3, for example, is the stop "停3" with ticket 3 and the fares 30 to 53, so a fare
        // seen in a test tells both its row and its cell.
        for (int n = 1; n <= rows; ++n) {
            FareRecordBytes r;
            r.name = sjis::encode(QStringLiteral("停%1").arg(n)).bytes;
            r.ticket = static_cast<qint16>(n);
            for (int i = 0; i < 24; ++i)
                r.values[i] = static_cast<qint16>(10 * n + i);
            recs.push_back(r);
        }
        QFile f(dir.filePath(QStringLiteral("12.hy3")));
        f.open(QIODevice::WriteOnly);
        f.write(encodeFareFile(recs));
        // Closing writes out what QFile still buffers, before the session can read the file.
        f.close();
        QFile tape(dir.filePath(QStringLiteral("12tp.csv")));
        tape.open(QIODevice::WriteOnly);
        tape.write(sjis::encode(QStringLiteral("発車します,0,0\r\n次は停2です,1,0\r\n")).bytes);
        tape.close();
        sim.options.fareFolder = dir.path();
        sim.options.announcementFolder = dir.path();
        session.start();
        name = runtime.filePath(QStringLiteral("control"));
        // Kept for the test to look at: a failed QVERIFY in here would only leave the constructor,
        // and the test would run on.
        listening = server.listen(name, true);
    }
    // Route 12 from section 1 set from the console's keypad, lamp test included.
    void consoleRoute() {
        session.route().entry().routeDisplay = QStringLiteral("12");
        session.route().entry().sectionDisplay = QStringLiteral("1");
        session.route().RouteReset(1);
        // The lamp test runs on the stub host's clock, so it ends by this call and not by waiting.
        host.advance(LampTestMs);
    }
    // Counts the message boxes, which the stub host writes to its log as lines starting with
    // "report".
    int boxes() const {
        int n = 0;
        for (const QString& l : host.log)
            n += l.startsWith(QLatin1String("report")) ? 1 : 0;
        return n;
    }

    // Members are built in this order and destroyed in reverse. The ports need the host's log, the
    // session needs the simulation, host and ports, and the server needs the session, so the
    // server is the first to go.
    QTemporaryDir dir, runtime;
    StubHost host;
    StubPorts ports{&host.log};
    Simulation sim;
    Session session{sim, host.host(), {ports.panel, ports.console, ports.options}};
    ControlServer server;
    QString name;
    bool listening = false;
};

// One client: its lines as JSON objects, replies and events apart.
struct Client {
    QLocalSocket socket;
    QList<QJsonObject> replies, events;
    QByteArray garbage;  // lines that were no JSON object

    // True means connected, not yet accepted by the server, which needs the event loop for that. A
    // test that depends on the accepting waits for clientCount() as well.
    bool open(const QString& name) {
        socket.connectToServer(name);
        return socket.waitForConnected(2000);
    }
    // A request ends at its newline, so one is added where it is missing. The bytes may only be
    // queued here and go out once the event loop runs, as it does in reply().
    void send(const QByteArray& line) { socket.write(line.endsWith('\n') ? line : line + '\n'); }
    void take() {
        // Takes whole lines only; the start of a line stays in the socket until the rest has come.
        while (socket.canReadLine()) {
            QByteArray l = socket.readLine();
            l.chop(1);
            const QJsonDocument d = QJsonDocument::fromJson(l);
            if (!d.isObject())
                garbage += l;
            else if (d.object().contains(QStringLiteral("event")))
                events << d.object();
            else
                replies << d.object();
        }
    }
    // Waits for the next reply, the event loop running meanwhile.
    std::optional<QJsonObject> reply(int ms = 5000) {
        // Only replies not yet in the list count as new. If two arrive together the first is
        // returned and the other just stays in the list, so a later call does not return it.
        const qsizetype had = replies.size();
        // The server lives in this same thread, so the wait has to run the event loop; a blocking
        // read on the socket would keep the server from ever answering.
        if (!QTest::qWaitFor([&] { take(); return replies.size() > had; }, ms))
            return std::nullopt;
        return replies[had];
    }
    // Replies are matched by order and not by id, so nothing else may be outstanding on this
    // client. A route that will be accepted cannot be asked for this way: its reply comes only
    // after the test has advanced the host's clock, so such tests use send() and reply().
    std::optional<QJsonObject> ask(const QByteArray& line, int ms = 5000) {
        send(line);
        return reply(ms);
    }
};

// Row 7 gives 70 to 93. Cells before `from` are 0: with 3 the array starts 0, 0, 72.
QJsonArray faresOfRow(int n, int from = 1) {
    QJsonArray a;
    for (int i = 0; i < 24; ++i)
        a.append(i + 1 >= from ? 10 * n + i : 0);
    return a;
}

}  // namespace

// Each test builds its own Rig, with its own folders, session and socket, so no test depends on
// what another left. Server and clients share one event loop, which is why the tests wait with
// qWaitFor.
class TestControlServer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void helloAndState();
    void consoleRules_data();
    void consoleRules();
    void routeReplyWaitsForTheLampTest();
    void stateShowsWhatThePanelShows();
    void eventsGoToSubscribersOnly();
    void clearAndLateNightShowOnTheConsole();
    void requestWhileTheOptionsAreOpen();
    void handRequestsPauseTheDrive_data();
    void handRequestsPauseTheDrive();
    void hostileClientsWhileARouteIsStepped();
    void clientThatNeverReadsIsDisconnected();
    void tooManyClients();
    void socketIsTheOwnersOnly();
    void serverNames();
    void closeDisconnects();
};

void TestControlServer::helloAndState() {
    Rig rig;
    QVERIFY2(rig.listening, qPrintable(rig.server.errorString()));
    Client c;
    QVERIFY(c.open(rig.name));
    // The id comes back as it was sent, so that a client can tell its replies apart.
    const auto hello = c.ask(R"({"hello": 1, "id": 5})");
    QVERIFY(hello);
    QCOMPARE(hello->value("ok").toBool(), true);
    QCOMPARE(hello->value("protocol").toInt(), ControlProtocolVersion);
    QCOMPARE(hello->value("zelmora").toString(), QStringLiteral(ZELMORA_VERSION));
    QCOMPARE(hello->value("id").toInt(), 5);
    const auto state = c.ask(R"({"state": {}})");
    QVERIFY(state);
    // Without a route the state is still a full reply, not an error: row 0, an empty route and no
    // fares.
    QCOMPARE(state->value("row").toInt(), 0);
    QCOMPARE(state->value("route").toString(), QString());
    QCOMPARE(state->value("fares").toArray().size(), 0);
    QCOMPARE(state->value("busy").toBool(), false);
    QCOMPARE(state->value("backlight").toString(), QStringLiteral("off"));
}

void TestControlServer::consoleRules_data() {
    // One of: nothing done, "route" for route 12 set, "cleared" for that route with the display
    // cleared, "lamp" for that route with a lamp test still running.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QString>("code");  // empty: ok

    // The console's step buttons and "表示消去" are usable only once a route is set.
    QTest::newRow("step before any route") << "" << QByteArray(R"({"step": {}})") << ControlErrors::Unusable;
    QTest::newRow("clear before any route") << "" << QByteArray(R"({"clear": {"on": true}})") << ControlErrors::Unusable;
    QTest::newRow("step after a route") << "route" << QByteArray(R"({"step": {}})") << QString();
    // There is no stop before row 1, yet the request is answered as ok and not as an error.
    QTest::newRow("step back at the first stop") << "route" << QByteArray(R"({"step": {"by": -1}})") << QString();
    // The console would show the fare file's error in a box: the reply carries it.
    QTest::newRow("route of a missing file") << "" << QByteArray(R"({"route": {"route": 99, "section": 1}})")
                                             << ControlErrors::Refused;
    // Route 12 has 20 stops in this Rig, so section 30 does not exist.
    QTest::newRow("section past the route") << "" << QByteArray(R"({"route": {"route": 12, "section": 30}})")
                                            << ControlErrors::Refused;
    QTest::newRow("step during the lamp test") << "lamp" << QByteArray(R"({"step": {}})") << ControlErrors::Busy;
    QTest::newRow("route during the lamp test") << "lamp" << QByteArray(R"({"route": {"route": 12}})")
                                                << ControlErrors::Busy;
    // The sliders' frame is not held by a wait.
    QTest::newRow("late night during the lamp test") << "lamp" << QByteArray(R"({"late_night": {"on": true}})")
                                                     << QString();
    QTest::newRow("state during the lamp test") << "lamp" << QByteArray(R"({"state": {}})") << QString();
    QTest::newRow("route while cleared") << "cleared" << QByteArray(R"({"route": {"route": 12}})")
                                         << ControlErrors::Unusable;
    QTest::newRow("step while cleared") << "cleared" << QByteArray(R"({"step": {}})") << ControlErrors::Unusable;
    // The same request passes during the lamp test above; it is the cleared display that stops it,
    // not a wait.
    QTest::newRow("late night while cleared") << "cleared" << QByteArray(R"({"late_night": {"on": true}})")
                                              << ControlErrors::Unusable;
    QTest::newRow("announce while cleared") << "cleared" << QByteArray(R"({"announce": "next"})")
                                            << ControlErrors::Unusable;
    // Of the requests tried while cleared this is the one let through, as the clear could not be
    // undone over the socket otherwise.
    QTest::newRow("release the clear") << "cleared" << QByteArray(R"({"clear": {"on": false}})") << QString();
    QTest::newRow("announce before any route") << "" << QByteArray(R"({"announce": "next"})") << ControlErrors::Unusable;
    QTest::newRow("announce stop after a route") << "route" << QByteArray(R"({"announce": "stop"})") << QString();
    QTest::newRow("backlight any time") << "lamp" << QByteArray(R"({"backlight": "on2"})") << QString();
    QTest::newRow("drive is not there") << "" << QByteArray(R"({"drive": {"play": true}})")
                                        << ControlErrors::UnknownCommand;
}

void TestControlServer::consoleRules() {
    QFETCH(QString, setup);
    QFETCH(QByteArray, request);
    QFETCH(QString, code);
    Rig rig;
    // A clear needs a route, so "cleared" starts from the same steps as "route".
    if (setup == QLatin1String("route") || setup == QLatin1String("cleared"))
        rig.consoleRoute();
    if (setup == QLatin1String("cleared"))
        rig.session.route().DisplayClear(true);
    if (setup == QLatin1String("lamp")) {
        rig.consoleRoute();
        // Set again without advancing the clock, so the session stays busy. As the route was
        // already there, a refusal can only come from the wait.
        rig.session.route().RouteReset(1);  // the next lamp test runs
        QVERIFY(rig.session.route().busy());
    }
    Client c;
    QVERIFY(c.open(rig.name));
    const auto reply = c.ask(request);
    QVERIFY(reply);
    // A reply without an "error" field reads as an empty string here, which matches the empty code
    // of the rows that expect ok.
    QCOMPARE(reply->value("error").toString(), code);
    QCOMPARE(reply->value("ok").toBool(), code.isEmpty());
    if (!code.isEmpty())
        QVERIFY(!reply->value("message").toString().isEmpty());
    // A box the console would show is in the reply instead.
    QCOMPARE(rig.boxes(), 0);
}

void TestControlServer::routeReplyWaitsForTheLampTest() {
    Rig rig;
    Client c, other;
    QVERIFY(c.open(rig.name));
    QVERIFY(other.open(rig.name));
    // The section comes as a string and the route as a number, and both are taken. Sent without
    // waiting, since the reply cannot come before the clock is advanced.
    c.send(R"({"route": {"route": 12, "section": "3"}, "id": "r"})");
    // The lamp test runs; the reply waits, while others are answered.
    QVERIFY(QTest::qWaitFor([&] { return rig.session.route().busy(); }, 5000));
    // This answer also shows that the server has been at work since the route was sent, so the
    // empty reply list checked next means held back, not merely slow.
    const auto during = other.ask(R"({"state": {}})");
    QVERIFY(during);
    QCOMPARE(during->value("busy").toBool(), true);
    c.take();
    QCOMPARE(c.replies.size(), 0);
    QCOMPARE(rig.ports.console.shown.backlight, 0);
    rig.host.advance(LampTestMs);
    const auto done = c.reply();
    QVERIFY(done);
    QCOMPARE(done->value("id").toString(), QStringLiteral("r"));
    QCOMPARE(done->value("ok").toBool(), true);
    QCOMPARE(done->value("route").toString(), QStringLiteral("12"));
    QCOMPARE(done->value("section").toInt(), 3);
    QCOMPARE(done->value("row").toInt(), 3);
    QCOMPARE(done->value("name").toString(), QStringLiteral("停3"));
    QCOMPARE(done->value("busy").toBool(), false);
    // Typed on the keypad: the console's displays show it.
    QVERIFY(rig.host.log.contains(QStringLiteral("keypad 12-3")));
}

void TestControlServer::stateShowsWhatThePanelShows() {
    Rig rig;
    // Late-night fares and an information digit: the state's cells are the panel's.
    rig.sim.options.info.stopOrderOn = 1;
    // The index counts from 0, so this is the panel's cell 24. At row 5 it shows the order 5 in
    // place of the doubled fare 2 * (50 + 23) = 146.
    rig.sim.options.info.stopOrderCell.index = 23;
    Client c;
    QVERIFY(c.open(rig.name));
    QVERIFY(c.ask(R"({"late_night": {"on": true}})"));
    c.send(R"({"route": {"route": 12, "section": 2}})");
    QVERIFY(QTest::qWaitFor([&] { return rig.session.route().busy(); }, 5000));
    rig.host.advance(LampTestMs);
    QVERIFY(c.reply());
    // Three steps from section 2 lead to row 5.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(c.ask(R"({"step": {"by": 1}})")->value("ok").toBool(), true);
    const auto s = c.ask(R"({"state": {}})");
    QVERIFY(s);
    QCOMPARE(s->value("row").toInt(), 5);
    QCOMPARE(s->value("late_night").toBool(), true);
    const QJsonArray fares = s->value("fares").toArray();
    // The panel counts its cells from 1 and the JSON array from 0. A panel cell without a number
    // becomes -99 below, which no fare here can be, so it cannot pass for a 0.
    QCOMPARE(fares.size(), 24);
    for (int cell = 1; cell <= 24; ++cell)
        QCOMPARE(fares[cell - 1].toVariant(), QVariant::fromValue(rig.ports.panel.values.value(cell).number().value_or(-99)));
    QCOMPARE(fares[0].toInt(), 0);            // below the start section
    QCOMPARE(fares[1].toInt(), 2 * (50 + 1));  // doubled
    QCOMPARE(fares[23].toInt(), 5);           // the stop's order
}

void TestControlServer::eventsGoToSubscribersOnly() {
    Rig rig;
    rig.sim.options.sound.announcePlaying.choose(PlayAsync);
    Client watcher, driver;
    QVERIFY(watcher.open(rig.name));
    QVERIFY(driver.open(rig.name));
    // Waiting for this reply makes sure the subscription stands before the route is sent, so that
    // no event is missed.
    QVERIFY(watcher.ask(R"({"subscribe": {}})"));
    driver.send(R"({"route": {"route": 12, "section": 1}})");
    QVERIFY(QTest::qWaitFor([&] { return rig.session.route().busy(); }, 5000));
    rig.host.advance(LampTestMs);
    QVERIFY(driver.reply());
    for (int i = 0; i < 6; ++i)
        QVERIFY(driver.ask(R"({"step": {}})"));
    QVERIFY(driver.ask(R"({"announce": "next"})"));
    // Eleven is four events for setting the route (busy, route, stop, busy), six for the steps and
    // one for the announcement.
    QVERIFY(QTest::qWaitFor([&] { watcher.take(); return watcher.events.size() >= 11; }, 5000));
    QStringList names;
    for (const QJsonObject& e : watcher.events)
        names << e.value("event").toString();
    // One stop a step; the announcement's step flag 0 moves nothing.
    QCOMPARE(names, QStringList({"busy", "route", "stop", "busy", "stop", "stop", "stop", "stop", "stop", "stop",
                                 "announcement"}));
    const QJsonObject& route = watcher.events[1];
    QCOMPARE(route.value("route").toString(), QStringLiteral("12"));
    QCOMPARE(route.value("count").toInt(), 20);
    // Index 9 is the last of the six steps: it starts from row 1 and ends at row 7.
    const QJsonObject& last = watcher.events[9];
    QCOMPARE(last.value("row").toInt(), 7);
    QCOMPARE(last.value("name").toString(), QStringLiteral("停7"));
    QCOMPARE(last.value("fares").toArray(), faresOfRow(7));
    QCOMPARE(watcher.events[10].value("text").toString(), QStringLiteral("発車します"));
    // The driver caused all these events but never subscribed, so it must have received none.
    driver.take();
    QCOMPARE(driver.events.size(), 0);
}

void TestControlServer::clearAndLateNightShowOnTheConsole() {
    Rig rig;
    rig.consoleRoute();
    Client c;
    QVERIFY(c.open(rig.name));
    const auto cleared = c.ask(R"({"clear": {"on": true}})");
    QVERIFY(cleared);
    QCOMPARE(cleared->value("cleared").toBool(), true);
    QCOMPARE(cleared->value("fares").toArray().size(), 0);
    QVERIFY(rig.host.log.contains(QStringLiteral("clear shown 1")));
    // Either sign will do for a dark panel: cell 1 blank, or the lamp off.
    QVERIFY(rig.ports.panel.values.value(1).isNothing() || rig.ports.panel.lamp == false);
    QVERIFY(c.ask(R"({"clear": {"on": false}})"));
    QVERIFY(rig.host.log.contains(QStringLiteral("clear shown 0")));
    QVERIFY(!rig.session.route().displayCleared());
    QVERIFY(c.ask(R"({"late_night": {"on": true}})"));
    QCOMPARE(rig.ports.console.shown.lateNight, true);
    QVERIFY(c.ask(R"({"backlight": "on1"})"));
    // What the console shows and what the simulation holds must agree, so both are checked.
    QCOMPARE(rig.ports.console.shown.backlight, 1);
    QCOMPARE(rig.sim.console.backlight, 1);
}

void TestControlServer::requestWhileTheOptionsAreOpen() {
    Rig rig;
    rig.consoleRoute();
    Client c;
    QVERIFY(c.open(rig.name));
    std::optional<QJsonObject> reply;
    // Runs inside showOptions(), while the options are still open. The request is sent and
    // answered in that nested wait, so the reply is there when showOptions() returns.
    rig.ports.options.whileOpen = [&] { reply = c.ask(R"({"step": {}})"); };
    rig.session.showOptions();
    QVERIFY(reply);
    QCOMPARE(reply->value("error").toString(), ControlErrors::Unusable);
    // This index counts from 0, so 0 is the first stop: the refused step moved nothing. The cast
    // is there because QCOMPARE wants the same type on both sides.
    QCOMPARE(rig.sim.io.route.DataIndex, qint16(0));
    // The same request works once the options are closed, so nothing of the refusal lingers.
    QCOMPARE(c.ask(R"({"step": {}})")->value("ok").toBool(), true);
}

// Requests that step, clear or start the next announcement take over from the drive and pause it;
// stopping an announcement, the backlight and reading the state leave it playing.
void TestControlServer::handRequestsPauseTheDrive_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<bool>("pauses");
    QTest::newRow("step") << QByteArray(R"({"step": {}})") << true;
    QTest::newRow("clear") << QByteArray(R"({"clear": {"on": true}})") << true;
    QTest::newRow("announce next") << QByteArray(R"({"announce": "next"})") << true;
    QTest::newRow("announce stop") << QByteArray(R"({"announce": "stop"})") << false;
    QTest::newRow("backlight") << QByteArray(R"({"backlight": "on1"})") << false;
    QTest::newRow("state") << QByteArray(R"({"state": {}})") << false;
}

void TestControlServer::handRequestsPauseTheDrive() {
    QFETCH(QByteArray, request);
    QFETCH(bool, pauses);
    Rig rig;
    rig.sim.options.sound.announcePlaying.choose(PlayAsync);
    rig.consoleRoute();
    rig.session.drive().play();
    // Checked first, because a drive that never played would make the comparison at the end
    // meaningless.
    QCOMPARE(rig.session.drive().state(), DriveState::Playing);
    Client c;
    QVERIFY(c.open(rig.name));
    QVERIFY(c.ask(request));
    QCOMPARE(rig.session.drive().state(), pauses ? DriveState::Ready : DriveState::Playing);
}

void TestControlServer::hostileClientsWhileARouteIsStepped() {
    Rig rig;
    Client driver;
    QVERIFY(driver.open(rig.name));
    // A hundred clients, each bad in its own way.
    const QByteArray longLine(ControlMaxLine + 4096, 'x');
    // Every one of these requests is valid; a flood is to be answered in full, all 1000 times,
    // unless the client is turned away.
    const QByteArray flood = QByteArray(R"({"state": {}})" "\n").repeated(1000);
    // Nine kinds, dealt out by i % 9: clients 0, 9 and 18 send the long line, clients 8, 17 and 26
    // the flood. The flood has to stay last, as isFlood below finds it by its place. The bytes c3
    // 28 are no valid UTF-8, and the binary line states its length because it begins with a zero
    // byte.
    const QList<QByteArray> bad{
        longLine,
        QByteArray("{\"route\":{\"route\":\"\xc3\x28\"}}\n"),
        QByteArray("{\"step\": \n"),
        QByteArray(R"({"jump": {}})" "\n"),
        QByteArray(R"({"step": {"by": 1, "count": 5}})" "\n"),
        QByteArray(R"({"step": {"by": "1"}})" "\n"),
        QByteArray(R"({"route": {"route": [12]}})" "\n"),
        QByteArray("\x00\x01\x02\n", 4),
        flood,
    };
    // Held by pointer, as a Client contains a socket, which can be neither copied nor moved when
    // the vector grows.
    std::vector<std::unique_ptr<Client>> hostile;
    for (int i = 0; i < 100; ++i) {
        hostile.push_back(std::make_unique<Client>());
        hostile.back()->socket.connectToServer(rig.name);
    }
    // The server accepts them as its event loop runs.
    QVERIFY(QTest::qWaitFor(
        [&] {
            // Only a connection still being made is waited for. One that was already turned away
            // counts as settled.
            for (const auto& h : hostile)
                if (h->socket.state() == QLocalSocket::ConnectingState)
                    return false;
            return true;
        },
        10000));
    // Written straight to the socket, because send() would add a newline to the long line and so
    // complete it. Clients already turned away have nothing to write to.
    for (size_t i = 0; i < hostile.size(); ++i)
        if (hostile[i]->socket.state() == QLocalSocket::ConnectedState)
            hostile[i]->socket.write(bad[int(i % bad.size())]);

    driver.send(R"({"route": {"route": 12, "section": 1}})");
    QVERIFY(QTest::qWaitFor([&] { return rig.session.route().busy(); }, 5000));
    rig.host.advance(LampTestMs);
    QVERIFY(driver.reply(10000));
    // The route starts at row 1, so step i ends at row i + 2, and the last of the ten at row 11.
    // Each must be answered while the other clients' input is being worked off.
    for (int i = 0; i < 10; ++i) {
        const auto r = driver.ask(R"({"step": {"by": 1}})", 10000);
        QVERIFY(r);
        QCOMPARE(r->value("ok").toBool(), true);
        QCOMPARE(r->value("row").toInt(), i + 2);
    }
    // Every hostile client got its error replies, or all its state replies, or was
    // disconnected (too many clients, the long line).
    for (size_t i = 0; i < hostile.size(); ++i) {
        Client& h = *hostile[i];
        const bool isFlood = i % bad.size() == bad.size() - 1;
        // One error is enough for the bad lines, but a flood is done only with its thousandth
        // reply. Being disconnected settles either kind.
        const bool answered = QTest::qWaitFor(
            [&] {
                h.take();
                return h.socket.state() == QLocalSocket::UnconnectedState ||
                       (isFlood ? h.replies.size() == 1000 : !h.replies.isEmpty());
            },
            10000);
        QVERIFY2(answered, qPrintable(QStringLiteral("client %1").arg(i)));
        // Being turned away for too many clients can happen to any of them and says nothing about
        // its input. Otherwise each reply to the flood must be ok, and each reply to a bad line an
        // error.
        for (const QJsonObject& r : h.replies) {
            if (r.value("error").toString() == ControlErrors::TooManyClients)
                continue;
            QVERIFY2(isFlood ? r.value("ok").toBool() : !r.value("ok").toBool(), qPrintable(QString::number(i)));
        }
        // Even input that is no JSON at all gets its answer as a proper JSON object.
        QVERIFY(h.garbage.isEmpty());
    }
    const auto s = driver.ask(R"({"state": {}})");
    QVERIFY(s);
    // Still the row that the driver's own steps led to. Had one of the malformed step requests
    // been carried out, the row would be past 11.
    QCOMPARE(s->value("row").toInt(), 11);
    QCOMPARE(s->value("fares").toArray(), faresOfRow(11));
    QCOMPARE(rig.ports.panel.values.value(24), Value(11 * 10 + 23));
    QCOMPARE(rig.boxes(), 0);
    // Destroying the clients closes their sockets. The server must notice each one and keep only
    // the driver.
    hostile.clear();
    QVERIFY(QTest::qWaitFor([&] { return rig.server.clientCount() == 1; }, 5000));
}

void TestControlServer::clientThatNeverReadsIsDisconnected() {
    ControlServer::Limits limits;
    // A low limit, which the replies to 20000 requests pass by far.
    limits.maxUnsent = 16 * 1024;
    Rig rig(20, limits);
    Client lazy, fine;
    QVERIFY(lazy.open(rig.name));
    QVERIFY(fine.open(rig.name));
    // Far more replies than the socket's buffers hold, never read.
    lazy.send(QByteArray(R"({"subscribe": {}})" "\n") + QByteArray(R"({"state": {}})" "\n").repeated(20000));
    // From two clients to one: the lazy one was dropped. The request after this shows that the one
    // left is the other client, still being served.
    QVERIFY(QTest::qWaitFor([&] { return rig.server.clientCount() == 1; }, 10000));
    QVERIFY(fine.ask(R"({"hello": 1})"));
}

void TestControlServer::tooManyClients() {
    ControlServer::Limits limits;
    limits.maxClients = 2;
    Rig rig(20, limits);
    Client a, b, c;
    QVERIFY(a.open(rig.name));
    QVERIFY(b.open(rig.name));
    // Makes sure that the first two hold both places before the third connects; being connected
    // alone does not mean accepted.
    QVERIFY(QTest::qWaitFor([&] { return rig.server.clientCount() == 2; }, 5000));
    QVERIFY(c.open(rig.name));
    // The third client has sent nothing: the error comes on its own, and then the connection is
    // closed.
    const auto refused = c.reply();
    QVERIFY(refused);
    QCOMPARE(refused->value("error").toString(), ControlErrors::TooManyClients);
    QVERIFY(QTest::qWaitFor([&] { return c.socket.state() == QLocalSocket::UnconnectedState; }, 5000));
    // Turning one client away does not disturb those already in.
    QVERIFY(a.ask(R"({"hello": 1})"));
}

void TestControlServer::socketIsTheOwnersOnly() {
    Rig rig;
    QVERIFY(rig.listening);
    const QFileInfo socket(rig.server.fullServerName());
    QVERIFY(socket.exists());
    QCOMPARE(socket.absolutePath(), QFileInfo(rig.runtime.path()).absoluteFilePath());
    QCOMPARE(socket.ownerId(), QFileInfo(rig.runtime.path()).ownerId());
    // All the rights of anyone but the owner, to be masked out of the socket's permissions; none
    // of these bits may be left.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    QCOMPARE(socket.permissions() & others, QFileDevice::Permissions());
    // Connecting to a socket file takes write permission on it, so the owner must keep that right.
    QVERIFY(socket.permissions() & QFileDevice::WriteOwner);
    // The same where the folder is open to all: the socket itself is the owner's.
    QTemporaryDir open;
    // Read, write and enter for everyone. A temporary folder is normally closed to others, which
    // would hide a socket that is itself too open.
    QFile::setPermissions(open.path(), QFileDevice::Permissions(0x7777));
    StubHost host;
    StubPorts ports{&host.log};
    Simulation sim;
    Session session{sim, host.host(), {ports.panel, ports.console, ports.options}};
    ControlServer server(session);
    QVERIFY(server.listen(QDir(open.path()).filePath(QStringLiteral("c")), false));
    QCOMPARE(QFileInfo(server.fullServerName()).permissions() & others, QFileDevice::Permissions());
}

void TestControlServer::serverNames() {
    // The variable belongs to the whole process, so its value is put back at the end for whatever
    // runs afterwards.
    const QByteArray kept = qgetenv("XDG_RUNTIME_DIR");
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    const QString inRuntime = controlServerName(QStringLiteral("/a"));
    // The runtime folder exists, so the name is a full path inside it.
    QCOMPARE(QFileInfo(inRuntime).absolutePath(), QFileInfo(runtime.path()).absoluteFilePath());
    QVERIFY(inRuntime.endsWith(QStringLiteral("zelmora-control-") + instanceKey(QStringLiteral("/a"))));
    // Two settings folders, two sockets.
    QVERIFY(controlServerName(QStringLiteral("/b")) != inRuntime);
    // A folder that does not exist is not used. What is left is the bare name, which Qt places in
    // the temporary folder on Unix, and the same goes for an unset variable below.
    qputenv("XDG_RUNTIME_DIR", "/no/such/folder");
    QCOMPARE(controlServerName(QStringLiteral("/a")), QStringLiteral("zelmora-control-") + instanceKey(QStringLiteral("/a")));
    qunsetenv("XDG_RUNTIME_DIR");
    QVERIFY(!controlServerName(QStringLiteral("/a")).contains(QLatin1Char('/')));
    if (!kept.isEmpty())
        qputenv("XDG_RUNTIME_DIR", kept);
}

void TestControlServer::closeDisconnects() {
    Rig rig;
    Client c;
    QVERIFY(c.open(rig.name));
    // The reply proves that the server has accepted this client, so that close() has a connection
    // to end.
    QVERIFY(c.ask(R"({"hello": 1})"));
    // A second server at the name of a listening one is refused without taking over.
    StubHost host;
    StubPorts ports{&host.log};
    Simulation sim;
    Session session{sim, host.host(), {ports.panel, ports.console, ports.options}};
    ControlServer second(session);
    QVERIFY(!second.listen(rig.name, false));
    rig.server.close();
    QVERIFY(QTest::qWaitFor([&] { return c.socket.state() == QLocalSocket::UnconnectedState; }, 5000));
    // The socket file goes too, which leaves the name free.
    QVERIFY(!QFileInfo::exists(rig.name));
    QVERIFY(!rig.server.isListening());
    // The same server object can listen again at the same name after a close.
    QVERIFY(rig.server.listen(rig.name, false));
}

// The windows and the console are stubs, so no display is needed, only the event loop that the
// sockets run on.
QTEST_GUILESS_MAIN(TestControlServer)
#include "test_controlserver.moc"
