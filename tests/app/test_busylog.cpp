// SPDX-License-Identifier: GPL-3.0-or-later
// The application object's busy log (ZELMORA_BUSY_LOG): one line for each outermost event
// of the user-interface thread that takes 0.05 ms or more, what it sends on or handles
// in a nested processEvents counted inside it, other threads' events not at all.
#include <QtTest>

#include <QThread>
#include <atomic>

#include "app/busylog.h"

namespace {

// An event whose receiver is busy for a while, and may send or post others on.
struct Busy : QEvent {
    static const QEvent::Type Kind;
    int ms;
    std::function<void()> inside;
    Busy(int ms, std::function<void()> inside = {}) : QEvent(Kind), ms(ms), inside(std::move(inside)) {}
};
const QEvent::Type Busy::Kind = static_cast<QEvent::Type>(QEvent::registerEventType());

struct Receiver : QObject {
    bool event(QEvent* e) override {
        if (e->type() != Busy::Kind)
            return QObject::event(e);
        auto* b = static_cast<Busy*>(e);
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < b->ms) {
        }
        if (b->inside)
            b->inside();
        return true;
    }
};

struct Piece {
    qint64 start;
    double ms;
};

}  // namespace

class TestBusyLog : public QObject {
    Q_OBJECT
public:
    explicit TestBusyLog(QString path) : m_path(std::move(path)) {}

private:
    QString m_path;
    qsizetype m_seen = 0;
    // The pieces written since the last call, of at least 4 ms (shorter ones are the test
    // framework's own).
    QList<Piece> newPieces() {
        QFile f(m_path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QList<QByteArray> lines = f.readAll().split('\n');
        QList<Piece> out;
        for (qsizetype i = m_seen; i < lines.size(); ++i) {
            const QList<QByteArray> parts = lines[i].split(' ');
            if (parts.size() == 2 && parts[1].toDouble() >= 4)
                out.append({parts[0].toLongLong(), parts[1].toDouble()});
        }
        m_seen = qMax<qsizetype>(0, lines.size() - 1);
        return out;
    }

private Q_SLOTS:
    void initTestCase() { newPieces(); }
    void nestedEventsCountInTheirPiece() {
        Receiver r;
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        // 5 ms, then an event sent on (5 ms) and one posted and handled in a nested
        // processEvents (5 ms): one piece of at least 15 ms.
        QCoreApplication::postEvent(&r, new Busy(5, [&r] {
            Busy sent(5);
            QCoreApplication::sendEvent(&r, &sent);
            QCoreApplication::postEvent(&r, new Busy(5));
            QCoreApplication::processEvents();
        }));
        QCoreApplication::processEvents();
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        const QList<Piece> pieces = newPieces();
        QCOMPARE(pieces.size(), 1);
        QVERIFY2(pieces[0].ms >= 15, qPrintable(QString::number(pieces[0].ms)));
        QVERIFY(pieces[0].start >= before && pieces[0].start <= after);
    }
    void twoEventsTwoPieces() {
        Receiver r;
        QCoreApplication::postEvent(&r, new Busy(5));
        QCoreApplication::postEvent(&r, new Busy(5));
        QCoreApplication::processEvents();
        QCOMPARE(newPieces().size(), 2);
    }
    void otherThreadsAreNotTimed() {
        QThread worker;
        Receiver r;
        r.moveToThread(&worker);
        worker.start();
        std::atomic<bool> handled = false;
        QCoreApplication::postEvent(&r, new Busy(10, [&handled] { handled = true; }));
        QTRY_VERIFY(handled);
        worker.quit();
        worker.wait();
        QCoreApplication::processEvents();
        QCOMPARE(newPieces().size(), 0);
    }
};

int main(int argc, char** argv) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("busy.log"));
    qputenv("ZELMORA_BUSY_LOG", QFile::encodeName(path));
    ZelmoraApplication app(argc, argv);
    TestBusyLog test(path);
    return QTest::qExec(&test, argc, argv);
}

#include "test_busylog.moc"
