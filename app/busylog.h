// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's application object, which can write the user-interface thread's busy
// pieces to a file for `make bench-gui`: with ZELMORA_BUSY_LOG naming a file, each event
// handled from the event loop (a key, a click, a timer, a repaint, with whatever it runs
// inside, a nested processEvents included) that takes at least 0.05 ms is appended as
// "START DURATION": the wall clock at its start in milliseconds since the epoch, and its
// length in milliseconds. These are the pieces bench_uibusy times on the recording host
// (a modal dialog's own loop counts whole, inside the click that opened it). Without the
// variable nothing is measured.
#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

class ZelmoraApplication : public QApplication {
public:
    ZelmoraApplication(int& argc, char** argv);
    ~ZelmoraApplication() override;
    bool notify(QObject* receiver, QEvent* event) override;

private:
    std::FILE* m_busyLog = nullptr;
    int m_depth = 0;
    QElapsedTimer m_piece;
};
