// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One program per user and settings folder: the first start holds a lock file in the
// settings folder and listens on a local socket; a later start finds the lock held, asks
// the first over the socket to raise its windows, and ends.

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QWidget>
#include <memory>

class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role {
        First,     // this program holds the lock and listens: it starts
        Second,    // another one runs: it was asked to raise its windows; this one ends
        Unguarded  // the lock could not be made (a folder not writable, ...): it starts
    };

    // `folder`: the settings folder, which the lock file goes into.
    explicit SingleInstance(const QString& folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock, or reaches the program that holds it. `waitMs`: how long a second
    // start keeps trying to reach a first that is still starting.
    Role claim(int waitMs = 3000);
    // claim(), with its problem, if any, on standard error.
    Role claimOrReport();
    // Why the role is Unguarded, or why a Second could not reach the first.
    QString problem() const { return m_problem; }

    QString lockPath() const;
    // The socket's name: the user and the settings folder hashed, so that two users or
    // two folders never share one.
    static QString serverName(const QString& folder);

    // Brings windows to the front: un-minimised, shown, raised and activated.
    static void raiseWindows(const QList<QWidget*>& windows);

Q_SIGNALS:
    // A later start asked for the windows.
    void raiseRequested();

private:
    bool listen();
    bool sendRaise(int waitMs);

    QString m_folder;
    QString m_problem;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};
