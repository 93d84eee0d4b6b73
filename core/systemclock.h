// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The real clock: the system's date and time, continuations on Qt timers of the thread's
// event loop.

#include "host.h"

class SystemClock final : public Clock {
public:
    QDateTime now() const override;
    void after(int ms, std::function<void()> fn) override;
};
