// SPDX-License-Identifier: GPL-3.0-or-later
#include "schedule.h"

#include <algorithm>
#include <cmath>

namespace {

// The time a stop is left: its departure, else its arrival (the last stop has only one).
std::optional<int> leaves(const RouteStop& stop) { return stop.departure ? stop.departure : stop.arrival; }

}  // namespace

StepSchedule stepSchedule(const RouteFile* route, int fromRow, int toRow, qint64 intervalMs, double speed,
                          qint64 minGapMs) {
    StepSchedule s;
    const int steps = std::max(0, toRow - fromRow);
    intervalMs = std::max<qint64>(intervalMs, minGapMs);
    s.lastRowMs = intervalMs;
    if (!(speed > 0) || !std::isfinite(speed))
        speed = 1;
    bool timed = route && fromRow >= 1 && toRow <= static_cast<int>(route->stops.size()) && steps > 0;
    for (int r = fromRow; timed && r < toRow; ++r)
        timed = leaves(route->stops[r - 1]).has_value();
    if (timed) {
        const int first = *leaves(route->stops[fromRow - 1]);
        qint64 previous = 0;
        for (int r = fromRow; r < toRow; ++r) {
            const qint64 since = *leaves(route->stops[r - 1]) - first;
            // Times that go back (a damaged or unsorted trip) count as no time at all.
            const qint64 at = intervalMs + std::llround(std::max<qint64>(since, 0) * 1000.0 / speed);
            previous = std::max(at, s.stepsMs.empty() ? at : previous + minGapMs);
            s.stepsMs.push_back(previous);
        }
        s.fromTimetable = true;
        return s;
    }
    for (int k = 1; k <= steps; ++k)
        s.stepsMs.push_back(k * intervalMs);
    return s;
}
