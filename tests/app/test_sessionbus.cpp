// SPDX-License-Identifier: GPL-3.0-or-later
// Whether a session bus can be found or started, from the address, the runtime folder's
// socket and the launcher's folders.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "app/sessionbus.h"

class TestSessionBus : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void unreachable_data();
    void unreachable();
};

void TestSessionBus::unreachable_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("busSocket");  // a "bus" in the runtime folder
    QTest::addColumn<int>("launcher");    // 0 none, 1 a "dbus-launch" file, 2 an executable one
    QTest::addColumn<bool>("expected");
    QTest::newRow("nothing") << QString() << false << 0 << true;
    QTest::newRow("address set") << QStringLiteral("unix:path=/run/user/1000/bus") << false << 0 << false;
    QTest::newRow("bus socket") << QString() << true << 0 << false;
    QTest::newRow("launcher") << QString() << false << 2 << false;
    QTest::newRow("launcher not executable") << QString() << false << 1 << true;
}

void TestSessionBus::unreachable() {
#ifdef Q_OS_WIN
    QSKIP("libdbus looks for its launcher on Unix systems only");
#endif
    QFETCH(QString, address);
    QFETCH(bool, busSocket);
    QFETCH(int, launcher);
    QFETCH(bool, expected);
    QTemporaryDir runtime, empty, tools;
    QVERIFY(runtime.isValid() && empty.isValid() && tools.isValid());
    if (busSocket) {
        QFile bus(runtime.filePath(QStringLiteral("bus")));
        QVERIFY(bus.open(QIODevice::WriteOnly));
    }
    if (launcher > 0) {
        QFile tool(tools.filePath(QStringLiteral("dbus-launch")));
        QVERIFY(tool.open(QIODevice::WriteOnly));
        tool.write("#!/bin/sh\n");
        tool.close();
        if (launcher == 2)
            QVERIFY(tool.setPermissions(tool.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser));
    }
    // The launcher is looked for in every folder given, the second one here.
    QCOMPARE(sessionBusUnreachable(address, runtime.path(), {empty.path(), tools.path()}), expected);
}

QTEST_GUILESS_MAIN(TestSessionBus)
#include "test_sessionbus.moc"
