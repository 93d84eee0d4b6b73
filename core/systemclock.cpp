#include "systemclock.h"

#include <QCoreApplication>
#include <QTimer>

QDateTime SystemClock::now() const { return QDateTime::currentDateTime(); }

void SystemClock::after(int ms, std::function<void()> fn) {
    QTimer::singleShot(qMax(ms, 0), QCoreApplication::instance(), std::move(fn));
}
