// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The time source of the stop-name scrolling. The real one counts milliseconds of a
// monotonic clock; tests pass a manual one and advance it instead of waiting.

#include <QElapsedTimer>
#include <QtGlobal>

namespace chimei {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since some fixed point; never goes back.
    virtual qint64 nowMs() const = 0;
};

class SteadyClock final : public Clock {
public:
    SteadyClock() { m_timer.start(); }
    qint64 nowMs() const override { return m_timer.elapsed(); }
    // The same time in nanoseconds; safe to read from any thread.
    qint64 nowNs() const { return m_timer.nsecsElapsed(); }

private:
    QElapsedTimer m_timer;
};

class ManualClock final : public Clock {
public:
    qint64 nowMs() const override { return m_now; }
    void advance(qint64 ms) { m_now += ms > 0 ? ms : 0; }

private:
    qint64 m_now = 0;
};

}  // namespace chimei
