// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The clock of a recorded run: time moves only when the recorder moves it, frame by frame,
// and continuations run when their time has come, in order. It is the session's clock
// and the stop-name line's, so the run is drawn exactly as it would be at those moments.

#include <QDateTime>
#include <map>

#include "controls/stopname/chimeiclock.h"
#include "core/host.h"

class RecordClock final : public Clock, public chimei::Clock {
public:
    explicit RecordClock(QDateTime start = QDateTime::currentDateTime()) : m_start(std::move(start)) {}

    QDateTime now() const override { return m_start.addMSecs(m_elapsed); }
    void after(int ms, std::function<void()> fn) override {
        m_pending.emplace(std::make_pair(m_elapsed + qMax(ms, 0), m_sequence++), std::move(fn));
    }
    qint64 nowMs() const override { return m_elapsed; }

    // Moves time on to `ms`, running every continuation due on the way; how many ran.
    int advanceTo(qint64 ms) {
        int ran = 0;
        while (!m_pending.empty() && m_pending.begin()->first.first <= ms) {
            auto next = m_pending.begin();
            m_elapsed = std::max(m_elapsed, next->first.first);
            auto fn = std::move(next->second);
            m_pending.erase(next);
            fn();
            ++ran;
        }
        m_elapsed = std::max(m_elapsed, ms);
        return ran;
    }

private:
    QDateTime m_start;
    qint64 m_elapsed = 0;
    quint64 m_sequence = 0;
    std::map<std::pair<qint64, quint64>, std::function<void()>> m_pending;
};
