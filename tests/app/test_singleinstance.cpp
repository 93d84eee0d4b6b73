// SPDX-License-Identifier: GPL-3.0-or-later
// One program per user and settings folder: the lock, the raise sent to the first, the
// lock of a program that is gone taken over, and the socket names of different folders.
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include "app/singleinstance.h"

class TestSingleInstance : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void secondRaisesFirst_data();
    void secondRaisesFirst();
    void staleLockTakenOver_data();
    void staleLockTakenOver();
    void serverName_data();
    void serverName();
    void noLockStartsUnguarded();
};

void TestSingleInstance::secondRaisesFirst_data() {
    QTest::addColumn<bool>("sameFolder");
    QTest::addColumn<int>("secondRole");
    QTest::addColumn<int>("raises");  // what the first is asked
    QTest::newRow("same folder") << true << int(SingleInstance::Role::Second) << 1;
    QTest::newRow("another folder") << false << int(SingleInstance::Role::First) << 0;
}

void TestSingleInstance::secondRaisesFirst() {
    QFETCH(bool, sameFolder);
    QFETCH(int, secondRole);
    QFETCH(int, raises);
    QTemporaryDir a, b;
    SingleInstance first(a.path());
    QCOMPARE(first.claim(), SingleInstance::Role::First);
    QVERIFY(QFile::exists(first.lockPath()));
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);
    {
        SingleInstance second(sameFolder ? a.path() : b.path());
        QCOMPARE(int(second.claim(500)), secondRole);
        QCOMPARE(second.problem(), QString());
    }
    if (raises)
        QTRY_COMPARE(raised.size(), raises);
    else
        QTest::qWait(200);
    QCOMPARE(raised.size(), raises);
}

void TestSingleInstance::staleLockTakenOver_data() {
    QTest::addColumn<QByteArray>("lockText");
    QTest::addColumn<int>("role");
    // A pid that no process has: the program crashed.
    QTest::newRow("dead pid") << QByteArray("2147483646\nzelmora\n") << int(SingleInstance::Role::First);
    // This test's own pid: the program runs, however old its lock.
    QTest::newRow("live pid") << QByteArray::number(QCoreApplication::applicationPid()) + "\n" +
                                     QCoreApplication::applicationName().toUtf8() + "\n"
                              << int(SingleInstance::Role::Second);
}

void TestSingleInstance::staleLockTakenOver() {
    QFETCH(QByteArray, lockText);
    QFETCH(int, role);
    QTemporaryDir dir;
    SingleInstance probe(dir.path());
    QFile lock(probe.lockPath());
    QVERIFY(lock.open(QIODevice::WriteOnly));
    lock.write(lockText + QSysInfo::machineHostName().toUtf8() + "\n");
    lock.close();
    // Older than any stale time QLockFile would use by default.
    QVERIFY(lock.open(QIODevice::ReadWrite));
    QVERIFY(lock.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    lock.close();
    SingleInstance later(dir.path());
    QCOMPARE(int(later.claim(300)), role);
}

void TestSingleInstance::serverName_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    QTest::newRow("one folder") << "/tmp/x" << "/tmp/x" << true;
    QTest::newRow("written another way") << "/tmp/x" << "/tmp/y/../x/" << true;
    QTest::newRow("two folders") << "/tmp/x" << "/tmp/y" << false;
}

void TestSingleInstance::serverName() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    const QString na = SingleInstance::serverName(a);
    QCOMPARE(na == SingleInstance::serverName(b), same);
    QVERIFY(na.startsWith(QStringLiteral("zelmora-")));
    QVERIFY(!na.contains(QLatin1Char('/')));
}

void TestSingleInstance::noLockStartsUnguarded() {
    // A folder the lock cannot go into: the program starts, and says why it is unguarded.
    QTemporaryDir dir;
    SingleInstance one(dir.filePath(QStringLiteral("missing/folder")));
    QCOMPARE(one.claim(100), SingleInstance::Role::Unguarded);
    QVERIFY(one.problem().contains(QStringLiteral("zelmora.lock")));
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "test_singleinstance.moc"
