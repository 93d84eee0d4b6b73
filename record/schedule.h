// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// When a recorded run steps from stop to stop: from the trip's times in the route file when
// it has them (compressed by a speed factor), otherwise at a fixed interval. Kept apart
// from the recorder so that another drive of the stops can take its place.

#include <QString>
#include <optional>
#include <vector>

#include "core/routefile.h"

struct StepSchedule {
    // For each step after the first row shown, ms after that row was shown at which the
    // panel moves on to the next row; rising.
    std::vector<qint64> stepsMs;
    // How long the last row stays up before the recording ends.
    qint64 lastRowMs = 0;
    bool fromTimetable = false;
};

// Rows are 1-based fare rows: the schedule of the steps from `fromRow` to `toRow`. With a
// route whose stops have times (and as many stops as toRow reaches), each step comes at
// the departure of the row it leaves, counted from the first row's departure and divided by
// `speed`, after the first row has stayed up for one interval; otherwise every interval.
// Steps are never closer than minGapMs (an announcement needs room).
StepSchedule stepSchedule(const RouteFile* route, int fromRow, int toRow, qint64 intervalMs, double speed,
                          qint64 minGapMs = 1000);
