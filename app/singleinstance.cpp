// SPDX-License-Identifier: GPL-3.0-or-later
// The lock file and the local socket of one program per user and settings folder.
#include "singleinstance.h"

#include "control/controlname.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QThread>
#include <cstdio>

namespace {
const QByteArray kRaise = QByteArrayLiteral("raise\n");
}  // namespace

SingleInstance::SingleInstance(const QString& folder, QObject* parent) : QObject(parent), m_folder(folder) {}

SingleInstance::~SingleInstance() {
    if (m_server)
        m_server->close();
}

QString SingleInstance::lockPath() const { return QDir(m_folder).filePath(QStringLiteral("zelmora.lock")); }

QString SingleInstance::serverName(const QString& folder) { return QStringLiteral("zelmora-") + instanceKey(folder); }

SingleInstance::Role SingleInstance::claim(int waitMs) {
    m_lock = std::make_unique<QLockFile>(lockPath());
    // A lock is taken over only when its program is gone (QLockFile looks its pid up);
    // no age makes it stale, as a program may run for days.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0)) {
        if (!listen())
            return Role::Unguarded;
        return Role::First;
    }
    if (m_lock->error() != QLockFile::LockFailedError) {
        m_problem = QStringLiteral("ロックファイルを作れません: ") + QDir::toNativeSeparators(lockPath());
        m_lock.reset();
        return Role::Unguarded;
    }
    m_lock.reset();
    sendRaise(waitMs);
    return Role::Second;
}

SingleInstance::Role SingleInstance::claimOrReport() {
    const Role role = claim();
    if (!m_problem.isEmpty()) {
        const QString note = role == Role::Second ? m_problem : m_problem + QStringLiteral("（二重起動の確認なしで起動します）");
        std::fputs((QStringLiteral("zelmora: ") + note + QLatin1Char('\n')).toUtf8().constData(), stderr);
    }
    return role;
}

bool SingleInstance::listen() {
    const QString name = serverName(m_folder);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // The lock is ours: a socket file left by a program that crashed is no one's.
    QLocalServer::removeServer(name);
    if (!m_server->listen(name)) {
        m_problem = QStringLiteral("ソケットを開けません: ") + m_server->errorString();
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = m_server->nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            const auto read = [this, s] {
                while (s->canReadLine()) {
                    if (s->readLine() == kRaise)
                        Q_EMIT raiseRequested();
                }
            };
            connect(s, &QLocalSocket::readyRead, this, read);
            read();  // what came before the connection was taken
        }
    });
    return true;
}

bool SingleInstance::sendRaise(int waitMs) {
    // The first program may hold the lock a moment before it listens.
    const QDeadlineTimer deadline(waitMs);
    const QString name = serverName(m_folder);
    do {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (socket.waitForConnected(500)) {
            socket.write(kRaise);
            const bool sent = socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
            if (socket.state() != QLocalSocket::UnconnectedState)
                socket.waitForDisconnected(1000);
            if (sent)
                return true;
        }
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    m_problem = QStringLiteral("起動中のZelmoraに接続できません");
    return false;
}

void SingleInstance::raiseWindows(const QList<QWidget*>& windows) {
    for (QWidget* w : windows) {
        if (!w)
            continue;
        if (w->windowState() & Qt::WindowMinimized)
            w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
        w->show();
        w->raise();
        w->activateWindow();
    }
}
