// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The control socket: a local server (a Unix domain socket, on Windows a named pipe) with
// owner-only access, over which other programs of the user work the console as its
// buttons do (docs/control.md). Requests go through the session's calls with the
// console's rules: refused while busy or while a dialog is open, refused where the
// console's control would be unusable, and a message box the console would show becomes
// an error reply. A route setting or a step that waits (a lamp test, a synchronous
// sound) is answered once it is over; the event loop runs on meanwhile.
//
// Hostile clients cost bounded memory and time: a line is at most ControlMaxLine bytes
// (a longer one is answered and the client disconnected), a client handles a few
// requests in one turn of the event loop before the others, and a client that does not
// read what it is sent is disconnected once that passes Limits::maxUnsent.

#include <QJsonObject>
#include <QJsonValue>
#include <QLocalServer>
#include <QObject>
#include <QStringList>
#include <map>
#include <memory>

#include "core/controlprotocol.h"
#include "core/session.h"

class QLocalSocket;

class ControlServer : public QObject {
    Q_OBJECT
public:
    struct Limits {
        int maxClients = 64;
        qint64 maxUnsent = 256 * 1024;  // bytes written to a client and not yet read by it
        int linesPerTurn = 8;           // requests of one client in one turn of the event loop
        int turnMs = 5;                 // and at most this long
    };

    explicit ControlServer(Session& session, QObject* parent = nullptr) : ControlServer(session, Limits{}, parent) {}
    ControlServer(Session& session, Limits limits, QObject* parent = nullptr);
    ~ControlServer() override;

    // Listens on `name` with owner-only access. `takeOver`: a socket file left at the name
    // by a program that is gone is removed first (only for the program that holds the
    // single-instance lock). False with errorString() when it cannot listen.
    bool listen(const QString& name, bool takeOver);
    // Stops listening and disconnects every client.
    void close();
    bool isListening() const { return m_server.isListening(); }
    QString errorString() const { return m_error.isEmpty() ? m_server.errorString() : m_error; }
    QString fullServerName() const { return m_server.fullServerName(); }
    int clientCount() const { return int(m_clients.size()); }
    // The clients that asked for events.
    int subscriberCount() const {
        int n = 0;
        for (const auto& [id, c] : m_clients)
            n += c->subscribed && !c->closing ? 1 : 0;
        return n;
    }

    // The state as the "state" request answers it.
    QJsonObject state() const;

private:
    struct Client {
        quint64 id = 0;
        QLocalSocket* socket = nullptr;
        QByteArray buffer;  // what came in and is not yet a whole line
        bool subscribed = false;
        bool closing = false;
        bool scheduled = false;
    };
    // The one request whose reply waits for the route control to be free.
    struct Pending {
        quint64 client = 0;
        QJsonValue id;
        QStringList reports;
    };

    void accept();
    Client* find(quint64 id);
    void process(quint64 id);
    void schedule(quint64 id);
    void handle(Client& c, QByteArrayView line);
    void act(Client& c, const ControlRequest& r, const QJsonValue& id);
    // Why the console would not take the request now, or empty.
    QString refusal(const ControlRequest& r) const;
    void finish(quint64 client, const QJsonValue& id, const QStringList& reports);
    void onIdle();
    void send(Client& c, const QByteArray& line);
    void broadcast(const QByteArray& line);
    void drop(Client& c);
    void reap();

    Session& m_session;
    Limits m_limits;
    QLocalServer m_server;
    std::map<quint64, std::unique_ptr<Client>> m_clients;
    quint64 m_nextId = 1;
    std::unique_ptr<Pending> m_pending;
    bool m_inRequest = false;  // a request is being handled: a line that comes meanwhile waits
    bool m_reapScheduled = false;
    QString m_error;
};
