// SPDX-License-Identifier: GPL-3.0-or-later
#include "controlserver.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QLocalSocket>
#include <QTimer>

#ifndef ZELMORA_VERSION
// Used when the build defines no version; clients see it in the reply to Hello.
#define ZELMORA_VERSION "0.0.0"
#endif

namespace {

// Integers and reals become JSON numbers, text a string, and a value of another kind null, so each
// cell keeps its place in the fares array.
QJsonValue jsonOf(const Value& v) {
    if (v.isInteger() || v.isReal())
        return v.number().value_or(0);
    if (v.isText())
        return v.toText();
    return QJsonValue::Null;
}

}  // namespace

// Wires the session's signals to event lines for subscribed clients. Nothing is listened to until
// listen() is called. The session is held by reference and used again in the destructor, so it
// must outlive this object.
ControlServer::ControlServer(Session& session, Limits limits, QObject* parent)
    : QObject(parent), m_session(session), m_limits(limits) {
    // Must be set before listen(), since Qt applies the access rights while it creates the socket.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    // Pending connections wait in the kernel's queue, not in the program.
    m_server.setMaxPendingConnections(8);
    connect(&m_server, &QLocalServer::newConnection, this, &ControlServer::accept);

    SessionEvents& events = session.events();
    connect(&events, &SessionEvents::routeSet, this, [this] {
        const RouteState& r = m_session.sim().io.route;
        broadcast(controlEvent(QStringLiteral("route"), {{QStringLiteral("route"), r.KeitouText},
                                                         {QStringLiteral("section"), r.StartKukan},
                                                         {QStringLiteral("count"), r.DataCount}}));
    });
    connect(&events, &SessionEvents::rowShown, this, [this](int n) {
        QJsonArray fares;
        for (const Value& v : m_session.rowCells(n))
            fares.append(jsonOf(v));
        broadcast(controlEvent(QStringLiteral("stop"), {{QStringLiteral("row"), n},
                                                        {QStringLiteral("name"), m_session.sim().io.table.stopName(n)},
                                                        {QStringLiteral("fares"), fares}}));
    });
    connect(&events, &SessionEvents::waitingChanged, this, [this](bool waiting) {
        broadcast(controlEvent(QStringLiteral("busy"), {{QStringLiteral("busy"), waiting}}));
    });
    connect(&events, &SessionEvents::announced, this, [this](const QString& text) {
        broadcast(controlEvent(QStringLiteral("announcement"), {{QStringLiteral("text"), text}}));
    });
    // After the holder's own continuation has returned: a request handled then starts
    // from a free route control, not from inside the one that just ended.
    connect(&events, &SessionEvents::idle, this, &ControlServer::onIdle, Qt::QueuedConnection);
}

// The session may still be writing its reports into the list inside m_pending, which dies with
// this object, so that diversion is ended first.
ControlServer::~ControlServer() {
    if (m_pending)
        m_session.divertReports(nullptr, false);
    close();
}

// Without takeOver the name is first probed for up to 200 ms: an answer means another program is
// serving there, and the call fails with its own message. The other failures leave m_error empty,
// so errorString() falls back to Qt's text.
bool ControlServer::listen(const QString& name, bool takeOver) {
    m_error.clear();
    if (takeOver) {
        QLocalServer::removeServer(name);
    } else {
        // Qt puts a new socket in place of an old one: one that answers is another's.
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(200)) {
            probe.abort();
            m_error = QStringLiteral("ほかのプログラムが %1 を使っています").arg(name);
            return false;
        }
    }
    return m_server.listen(name);
}

// Our slots are disconnected before abort(), because its disconnected signal would otherwise reach
// drop() in the middle of this loop. Sockets go through deleteLater(), as one of them may be
// further up the call stack.
void ControlServer::close() {
    m_server.close();
    for (auto& [id, c] : m_clients) {
        c->closing = true;
        c->socket->disconnect(this);
        c->socket->abort();
        c->socket->deleteLater();
    }
    m_clients.clear();
}

// Null once the client has been reaped. Ids are counted up and not reused, so timers and lambdas
// keep an id instead of a pointer and look it up when they run.
ControlServer::Client* ControlServer::find(quint64 id) {
    const auto it = m_clients.find(id);
    return it == m_clients.end() ? nullptr : it->second.get();
}

void ControlServer::accept() {
    while (QLocalSocket* s = m_server.nextPendingConnection()) {
        // Clients that are closing but not yet reaped count too. With the default limit of 64, the
        // 65th connection gets an error line and is disconnected without entering m_clients.
        if (int(m_clients.size()) >= m_limits.maxClients) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            s->write(controlErrorReply(QJsonValue::Undefined, ControlErrors::TooManyClients,
                                       QStringLiteral("接続が多すぎます（%1 まで）").arg(m_limits.maxClients)));
            s->disconnectFromServer();
            // A client that does not take the reply does not keep its socket.
            QTimer::singleShot(1000, s, [s] { s->abort(); });
            continue;
        }
        auto c = std::make_unique<Client>();
        c->id = m_nextId++;
        c->socket = s;
        // Qt reads no more than this ahead; the rest waits in the kernel.
        s->setReadBufferSize(ControlMaxLine);
        const quint64 id = c->id;
        connect(s, &QLocalSocket::readyRead, this, [this, id] { process(id); });
        connect(s, &QLocalSocket::disconnected, this, [this, id] {
            if (Client* gone = find(id))
                drop(*gone);
        });
        m_clients.emplace(id, std::move(c));
        process(id);  // what came before the connection was taken
    }
}

// Queues one process() call for a later turn of the event loop. The scheduled flag merges repeated
// requests, so a client has at most one such timer waiting however often readyRead fires.
void ControlServer::schedule(quint64 id) {
    Client* c = find(id);
    if (!c || c->scheduled || c->closing)
        return;
    c->scheduled = true;
    QTimer::singleShot(0, this, [this, id] {
        if (Client* again = find(id)) {
            again->scheduled = false;
            process(id);
        }
    });
}

// Takes whole lines from the client's buffer and handles them in order, refilling the buffer from
// the socket when it holds no newline. It stops when input runs out, the client is closing, its
// own reply is pending or its turn is used up. After the last two, more work comes from
// schedule(), called here or in onIdle().
void ControlServer::process(quint64 id) {
    Client* c = find(id);
    if (!c || c->closing)
        return;
    // A line that comes while a request runs (the panel update lets events through) waits
    // until that request is over.
    if (m_inRequest) {
        schedule(id);
        return;
    }
    QElapsedTimer turn;
    turn.start();
    int handled = 0;
    // A line may end in "\r\n": the longest one with its end is ControlMaxLine + 2 bytes.
    const qsizetype longest = ControlMaxLine + 2;
    // The client is looked up again on each pass, since handling a line can let events run in
    // which it is closed or reaped.
    while ((c = find(id)) && !c->closing) {
        if (m_pending && m_pending->client == id)
            return;  // its reply comes first; the rest of its lines wait for it
        const qsizetype end = c->buffer.indexOf('\n');
        if (end < 0) {
            // A full buffer without a newline cannot become a permitted line. The error is sent
            // before closing is set, because send() ignores closing clients;
            // disconnectFromServer() then lets the written bytes go out, for one second at most.
            if (c->buffer.size() >= longest) {
                send(*c, controlErrorReply(QJsonValue::Undefined, ControlErrors::TooLong,
                                           QStringLiteral("要求の行が長すぎます（%1 バイトまで）").arg(ControlMaxLine)));
                c->closing = true;
                c->socket->disconnectFromServer();
                QTimer::singleShot(1000, c->socket, [s = c->socket] { s->abort(); });
                return;
            }
            const qint64 available = c->socket->bytesAvailable();
            if (available <= 0)
                return;
            // Reads only up to the longest line, so the buffer never grows past ControlMaxLine + 2
            // bytes, whatever the socket holds.
            c->buffer += c->socket->read(qMin<qint64>(available, longest - c->buffer.size()));
            continue;
        }
        // Checked only when a whole line is ready, and the line stays in the buffer. With 20 short
        // requests waiting and the default limits, a client gets 8, 8 and 4 handled in three
        // turns, or fewer at a time if 5 ms pass first.
        if (handled >= m_limits.linesPerTurn || turn.elapsed() >= m_limits.turnMs) {
            schedule(id);  // the others' turn
            return;
        }
        // A copy of its own, so removing it from the buffer does not disturb the view that
        // handle() receives.
        const QByteArray line = c->buffer.left(end);
        c->buffer.remove(0, end + 1);
        ++handled;
        handle(*c, line);
    }
}

// Hello, State and Subscribe are answered before refusal() is asked, so they work while the
// console is busy or a dialog is open. The other commands must pass refusal() before act() runs
// them.
void ControlServer::handle(Client& c, QByteArrayView line) {
    const ControlParse p = parseControlRequest(line);
    if (!p.ok) {
        send(c, controlErrorReply(p.id, p.code, p.message));
        return;
    }
    const ControlRequest& r = p.request;
    switch (r.command) {
    case ControlCommand::Hello:
        send(c, controlReply(p.id, {{QStringLiteral("zelmora"), QStringLiteral(ZELMORA_VERSION)},
                                    {QStringLiteral("protocol"), ControlProtocolVersion}}));
        return;
    case ControlCommand::State:
        send(c, controlReply(p.id, state()));
        return;
    case ControlCommand::Subscribe:
        // The reply carries the full state, which gives the subscriber a starting point for the
        // events that follow.
        c.subscribed = true;
        send(c, controlReply(p.id, state()));
        return;
    default:
        break;
    }
    if (const QString why = refusal(r); !why.isEmpty()) {
        // The code follows from whether something is running now, not from which rule refused; the
        // text gives the rule. An open dialog with nothing running therefore yields Unusable.
        const bool busy = m_pending || m_session.route().busy();
        send(c, controlErrorReply(p.id, busy ? ControlErrors::Busy : ControlErrors::Unusable, why));
        return;
    }
    act(c, r, p.id);
}

// Checks run from general to particular: an open dialog refuses every command that gets here, a
// running operation refuses all but LateNight and Backlight, and then each command has its own
// conditions. The first match supplies the text; an empty string means the request may go ahead.
QString ControlServer::refusal(const ControlRequest& r) const {
    Session& s = m_session;
    const RouteControl& route = s.route();
    if (s.dialogOpen())
        return QStringLiteral("設定画面かメッセージが開いているあいだは操作できません");
    const bool moves = r.command != ControlCommand::LateNight && r.command != ControlCommand::Backlight;
    // The console ignores these while a setting, a step or an announcement runs.
    if (moves && (m_pending || route.busy()))
        return QStringLiteral("ほかの操作の途中です。要求は無視しました");
    switch (r.command) {
    case ControlCommand::Route:
        if (route.displayCleared())
            return QStringLiteral("表示消去のあいだは系統を設定できません");
        break;
    case ControlCommand::Step:
        if (!route.routeSet())
            return QStringLiteral("系統が設定されていません");
        if (route.displayCleared())
            return QStringLiteral("表示消去のあいだはデータ送りできません");
        break;
    case ControlCommand::Clear:
        if (!route.routeSet())
            return QStringLiteral("系統が設定されていません");
        break;
    case ControlCommand::Announce:
        if (!route.announcementButtonsUsable())
            return QStringLiteral("放送は使えません（音声がないか、放送用データがないか、表示消去のあいだです）");
        break;
    case ControlCommand::LateNight:
        if (route.displayCleared())
            return QStringLiteral("表示消去のあいだは深夜料金を切り替えられません");
        break;
    default:
        break;
    }
    return {};
}

// Runs a request that refusal() has let through and collects what the session reports meanwhile.
// If the request leaves the route control busy, the reply is put off to onIdle(); otherwise
// finish() sends it at once.
void ControlServer::act(Client& c, const ControlRequest& r, const QJsonValue& id) {
    Session& s = m_session;
    QStringList reports;
    // A wait that was already running (the sliders and the backlight act during one) is
    // not this request's.
    const bool wasBusy = s.route().busy();
    s.divertReports(&reports, true);
    // While this is set, process() only reschedules, so a line that arrives through a nested event
    // loop cannot start a second request inside this one.
    m_inRequest = true;
    // A hand action on the route pauses the timetable drive first, as on the console.
    const bool handOnTheRoute = r.command == ControlCommand::Route || r.command == ControlCommand::Step ||
                                r.command == ControlCommand::Clear ||
                                (r.command == ControlCommand::Announce && r.announce != AnnounceAction::Stop);
    if (handOnTheRoute)
        s.drive().pause();
    switch (r.command) {
    case ControlCommand::Route: s.enterRoute(r.route, r.section); break;
    // Only the sign of the step counts: a positive one passes 1, anything else 0.
    case ControlCommand::Step: s.route().DataStep(r.by > 0 ? 1 : 0); break;
    case ControlCommand::Clear: s.pressClear(r.on); break;
    case ControlCommand::Announce:
        if (r.announce == AnnounceAction::Next)
            s.tape().NextClicked();
        else if (r.announce == AnnounceAction::Prev)
            s.tape().BackClicked();
        else
            s.tape().StopClicked();
        break;
    case ControlCommand::LateNight: s.pressLateNight(r.on); break;
    case ControlCommand::Backlight: s.pressBacklight(r.backlight); break;
    default: break;
    }
    m_inRequest = false;
    // Only a wait begun by this request delays its reply. A backlight change during a lamp test
    // finds wasBusy true and is answered straight away.
    if (!wasBusy && s.route().busy()) {
        // A lamp test or a synchronous sound: the reply when it is over, with what the
        // console would have shown in a box meanwhile.
        m_pending = std::make_unique<Pending>(Pending{c.id, id, reports});
        // The local list ends with this call, so later reports go to the copy in m_pending, whose
        // heap address stays the same until onIdle() takes it.
        s.divertReports(&m_pending->reports, false);
        return;
    }
    s.divertReports(nullptr, false);
    finish(c.id, id, reports);
}

// Finds the client by id because it may have left during the wait; then no reply is sent. One
// report or more makes the reply a Refused error with the texts joined by line breaks, otherwise
// it is the state after the action.
void ControlServer::finish(quint64 client, const QJsonValue& id, const QStringList& reports) {
    Client* c = find(client);
    if (!c)
        return;
    if (!reports.isEmpty())
        send(*c, controlErrorReply(id, ControlErrors::Refused, reports.join(QLatin1Char('\n'))));
    else
        send(*c, controlReply(id, state()));
}

void ControlServer::onIdle() {
    // This runs from the queue, so a new wait may have begun since the signal; the pending reply
    // then stays for the next idle.
    if (m_pending && !m_session.route().busy()) {
        m_session.divertReports(nullptr, false);
        // Moved out before finish(), so that the state in the reply no longer counts this request
        // as busy. The diversion is already off, since the list it pointed to goes away with this
        // object.
        const std::unique_ptr<Pending> done = std::move(m_pending);
        finish(done->client, done->id, done->reports);
        // Lines the client sent during the wait were left unread by process(), and no new
        // readyRead need come for them.
        schedule(done->client);
    }
}

QJsonObject ControlServer::state() const {
    const Session& s = m_session;
    const Simulation& sim = s.sim();
    const RouteState& r = sim.io.route;
    const RouteControl& route = m_session.route();
    // Without a set route holding data, route, section, row, count and name are given as empty or
    // 0, so clients always find the same keys.
    const bool shown = route.routeSet() && r.DataCount > 0;
    // DataIndex counts from 0 and the protocol's row from 1: index 0 is sent as row 1, and 0 means
    // no row. The page below is shifted likewise.
    const int row = shown ? r.DataIndex + 1 : 0;
    QJsonArray fares;
    // Clearing the display empties the fares only; the row and the name are still sent.
    if (shown && !route.displayCleared())
        for (const Value& v : m_session.rowCells(row))
            fares.append(jsonOf(v));
    return {
        {QStringLiteral("route"), shown ? r.KeitouText : QString()},
        {QStringLiteral("section"), shown ? int(r.StartKukan) : 0},
        {QStringLiteral("row"), row},
        {QStringLiteral("count"), shown ? int(r.DataCount) : 0},
        {QStringLiteral("name"), shown ? sim.io.table.stopName(row) : QString()},
        {QStringLiteral("fares"), fares},
        {QStringLiteral("cells"), m_session.cellCount()},
        {QStringLiteral("page"), route.page() + 1},
        {QStringLiteral("pages"), route.pages()},
        {QStringLiteral("late_night"), sim.console.lateNight},
        {QStringLiteral("backlight"), backlightName(sim.console.backlight)},
        {QStringLiteral("cleared"), route.displayCleared()},
        {QStringLiteral("busy"), bool(m_pending) || route.busy()},
    };
}

// May mark the client as closing, but the Client object stays until reap() runs, so the reference
// is still good when this returns.
void ControlServer::send(Client& c, const QByteArray& line) {
    if (c.closing)
        return;
    c.socket->write(line);
    // A client that does not read what it is sent is not kept in memory.
    if (c.socket->bytesToWrite() > m_limits.maxUnsent) {
        c.closing = true;
        c.socket->abort();
        drop(c);
    }
}

void ControlServer::broadcast(const QByteArray& line) {
    // Ids are gathered first and looked up again one by one, so the map is not being iterated
    // while a send closes a client.
    std::vector<quint64> ids;
    for (const auto& [id, c] : m_clients)
        if (c->subscribed && !c->closing)
            ids.push_back(id);
    for (quint64 id : ids)
        if (Client* c = find(id))
            send(*c, line);
}

// Only marks the client and queues one reap() for however many are dropped in this turn. Erasing
// it here would pull the object from under callers such as send() and process() that still hold a
// reference.
void ControlServer::drop(Client& c) {
    c.closing = true;
    if (!m_reapScheduled) {
        m_reapScheduled = true;
        QTimer::singleShot(0, this, &ControlServer::reap);
    }
}

void ControlServer::reap() {
    m_reapScheduled = false;
    for (auto it = m_clients.begin(); it != m_clients.end();) {
        Client& c = *it->second;
        // A closing client whose last reply is still going out is not yet unconnected and is kept;
        // its disconnected signal calls drop() again, which queues another reap().
        if (c.closing && c.socket->state() == QLocalSocket::UnconnectedState) {
            c.socket->disconnect(this);
            c.socket->deleteLater();
            // erase() returns the next entry, so the iterator is advanced by hand only in the
            // other branch.
            it = m_clients.erase(it);
        } else {
            ++it;
        }
    }
}
