// SPDX-License-Identifier: GPL-3.0-or-later
#include "systemclock.h"

#include <QCoreApplication>
#include <QTimer>

QDateTime SystemClock::now() const { return QDateTime::currentDateTime(); }

void SystemClock::after(int ms, std::function<void()> fn) {
    // Precise: a coarse timer (Qt's choice for long single shots) may fire 5 % early,
    // which would cut the lamp test short.
    QTimer::singleShot(qMax(ms, 0), Qt::PreciseTimer, QCoreApplication::instance(), std::move(fn));
}
