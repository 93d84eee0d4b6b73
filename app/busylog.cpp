// SPDX-License-Identifier: GPL-3.0-or-later
#include "busylog.h"

#include <QDateTime>
#include <QThread>

ZelmoraApplication::ZelmoraApplication(int& argc, char** argv) : QApplication(argc, argv) {
    const QByteArray path = qgetenv("ZELMORA_BUSY_LOG");
    if (path.isEmpty())
        return;
    m_busyLog = std::fopen(path.constData(), "a");
    // Unbuffered: the program is usually ended by a signal. A line is written once its
    // piece has been timed, so writing it never lengthens the piece.
    if (m_busyLog)
        std::setvbuf(m_busyLog, nullptr, _IONBF, 0);
}

ZelmoraApplication::~ZelmoraApplication() {
    if (m_busyLog)
        std::fclose(m_busyLog);
}

bool ZelmoraApplication::notify(QObject* receiver, QEvent* event) {
    // Only the outermost event of the user-interface thread is a piece: what it sends on,
    // or handles in a nested processEvents, is part of it. Other threads' events pass.
    if (!m_busyLog || QThread::currentThread() != thread())
        return QApplication::notify(receiver, event);
    if (m_depth > 0) {
        ++m_depth;
        const bool handled = QApplication::notify(receiver, event);
        --m_depth;
        return handled;
    }
    const qint64 startMs = QDateTime::currentMSecsSinceEpoch();
    m_piece.start();
    ++m_depth;
    const bool handled = QApplication::notify(receiver, event);
    --m_depth;
    const double ms = double(m_piece.nsecsElapsed()) / 1e6;
    if (ms >= 0.05)
        std::fprintf(m_busyLog, "%lld %.3f\n", static_cast<long long>(startMs), ms);
    return handled;
}
